#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// What a session has done so far that its promises depend on and the state does not show: where
// the finger is and since when, which showing of the overlay it landed on, whether the session
// itself killed a process, and what it wrote. Learnt from each line and the states around it,
// so that a shrunk script is judged by what it does, not by what the session it came from did.
class SessionModel final {
  public:
    struct Finger {
        double x = 0, y = 0;
        double downAt = 0;   // the virtual time of touch down
        int showing = 0;     // the showing of the overlay it came down on, 0 for none
        double farthest = 0; // the farthest it has moved from where it came down
        bool onOverlay = false;
    };

    // The line just run, with the state before and after it.
    void observe(const std::vector<std::string>& words, const nlohmann::json& before,
                 const nlohmann::json& after);

    const std::optional<Finger>& finger() const { return finger_; }
    // The showing of the overlay now on screen (counted from 1), 0 when none is shown.
    int showing() const { return visible_ ? showings_ : 0; }
    double shownAt() const { return shownAt_; }
    // The session stopped SpringBoard itself, and has not brought it back.
    bool killedSpringBoard() const { return killed_; }
    // It wrote a number that is not finite, or so large that sums of it may not be: levels may
    // then be no number at all, which no correction brings back.
    bool wroteWildNumber() const { return wild_; }
    // It wrote a key that can suspend the listeners in front applications.
    bool wroteSuspension() const { return suspension_; }
    // It wrote or removed the settings the dismiss timer is armed from.
    bool changedDismissTimer() const { return dismissTimer_; }

    static bool overlayVisible(const nlohmann::json& state);

  private:
    void noteWrite(const std::vector<std::string>& words);

    std::optional<Finger> finger_;
    int showings_ = 0;
    bool visible_ = false;
    double shownAt_ = 0;
    bool killed_ = false;
    bool wild_ = false;
    bool suspension_ = false;
    bool dismissTimer_ = false;
};

} // namespace sim::explore
