#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sim::serve {

// What a person did at the page, as a halvio script that does it again: each line in order, and
// the virtual time that passed between two of them written as a wait, so that a replay sees
// every line at the virtual time it was first carried out at.
class ScriptRecorder final {
  public:
    // Starts a new recording at the given time with the lines that made the device (its profile
    // and the boot).
    void restart(double now, std::vector<std::string> opening);
    // A line carried out from `before` (the clock when it started) to `after`.
    void record(const std::string& line, double before, double after);

    const std::vector<std::string>& lines() const { return lines_; }
    // The virtual time the recording has reached: where the last line ended.
    double time() const { return time_; }
    // Counts the restarts, so that a reader of lines() knows when to begin again.
    std::size_t generation() const { return generation_; }
    // The recording, with a wait up to `now` and the given expect lines after it.
    std::string script(double now, const std::vector<std::string>& expectations) const;

    // The shortest decimal word W for which the device's clock, at `from`, reads exactly `to`
    // after "wait W": the clock adds in binary floating point, so a rounded difference could
    // end a replay a hair away from the time it recorded.
    static std::string waitWord(double from, double to);

  private:
    std::vector<std::string> lines_;
    double time_ = 0;
    std::size_t generation_ = 0;
};

} // namespace sim::serve
