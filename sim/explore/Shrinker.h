#pragma once

#include <explore/SessionGenerator.h>
#include <explore/Violation.h>

#include <chrono>
#include <functional>
#include <optional>

namespace sim::explore {

// Shrinks a session that broke a promise to the shortest one that still breaks it the same way:
// it cuts what came after the break, removes actions by delta debugging (and, in a short session,
// every pair of actions), makes the numbers and words of what is left simpler, and drops the
// device settings the break does not need.
class Shrinker final {
  public:
    // A session as it ran (the lines that failed as lines do left out) and the promise it
    // broke.
    struct Found {
        Session session;
        Violation violation;
    };
    // What a session came to, when it broke a promise.
    using Trial = std::function<std::optional<Found>(const Session&)>;

    // `releases` are those a session may run on, which a session is tried on in turn where
    // another release lets it go shorter (a fault seen at once on one release may need more
    // lines on another).
    Shrinker(Trial trial, std::chrono::steady_clock::time_point deadline,
             std::vector<std::string> releases = {});

    // The shortest session found, and the violation of its own run, as a script must show it.
    struct Result {
        Session session;
        Violation violation;
        int trials = 0;
    };
    Result shrink(const Session& session, const Violation& violation);

  private:
    bool tryCandidate(const Session& candidate);
    void cutAfterBreak();
    void keepLastActions();
    bool removeActions();
    bool removePairs();
    bool simplifyWords();
    bool dropDeviceSettings();
    bool tryOtherReleases();
    bool timeLeft() const;

    Trial trial_;
    std::chrono::steady_clock::time_point deadline_;
    std::vector<std::string> releases_;
    Session best_;
    Violation violation_;
    int trials_ = 0;
};

} // namespace sim::explore
