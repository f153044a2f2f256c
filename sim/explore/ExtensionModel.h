#pragma once

#include <explore/ModelLine.h>
#include <explore/PaneModel.h>
#include <explore/TweakModel.h>
#include <explore/Violation.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// A model of what the extension must do, written from its description and not from its code:
// fed each line a session runs with the state before and after it, it says what the state after
// must be (the level and the levels set, the events and whether each was handled, the overlay,
// the alert and the banners, the settings file, the switch, SpringBoard's stored level and its
// signals, the pane's rows and sheets, the URLs opened and the notifications posted) and
// reports the first place where the device differs, as the promise "model". The device's own
// doings (the clock, the lock, the orientation, the files a person edits) are taken from the
// state; what the model cannot know it leaves unknown, predicting nothing that rests on it, and
// a line it does not model at all ends its predictions for the session, once said why.
class ExtensionModel final {
  public:
    std::optional<Violation> step(const std::vector<std::string>& words,
                                  const nlohmann::json& answer, const nlohmann::json& before,
                                  const nlohmann::json& after);
    // Why the model stopped predicting, once it has; empty while it predicts.
    const std::string& stopped() const { return stopped_; }
    // What the model said it cannot know, once each, in the order it met it: a setting of a kind
    // whose reading is the implementer's, and why it stopped, if it did.
    std::vector<std::string> unpredicted() const;

  private:
    // Carries the line out on the model; false when it does not model the line.
    bool carryOut(const std::vector<std::string>& words, ModelLine& line, bool& started);
    bool device(const std::vector<std::string>& words);
    void followOrganizer(const std::vector<std::string>& words);
    void settle(ModelLine& line);
    void noteUnreadable(const nlohmann::json& file);

    ModelLine::Profile profile_;
    ModelLine::Organizer organizer_;
    TweakModel springBoard_;
    PaneModel settings_;
    std::string stopped_;
    std::vector<std::string> unreadable_;
};

} // namespace sim::explore
