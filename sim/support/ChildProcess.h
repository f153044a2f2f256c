#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One run of halvio to its end, with what it printed kept for a report: the last line of its
// standard output and the end of its standard error. A run that goes past its limit is told to
// stop (SIGTERM) and killed if it has not stopped a few seconds later; so is it when this halvio
// is stopped by a signal (SignalCleanup). It dies with the thread that started it, so a matrix
// that is killed takes its rows along.
class ChildProcess final {
  public:
    struct Ending {
        // None when it died of a signal or could not start.
        std::optional<int> exitCode = std::nullopt;
        int signal = 0;
        bool overTime = false;      // killed at its limit
        std::string lastLine = {};  // the last whole line of standard output
        std::string errorText = {}; // the end of standard error
        std::string startError = {};
        double seconds = 0;
    };

    static Ending run(const std::vector<std::string>& arguments,
                      std::chrono::duration<double> limit);
};

} // namespace sim
