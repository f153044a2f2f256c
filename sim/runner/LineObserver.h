#pragma once

#include <runner/LineOutcome.h>

#include <string>

namespace sim {

// One line a runner carried out: its number and text, the virtual time before and after it, and
// its outcome (a line its guard leaves out answers "skipped").
struct LineDone {
    int number = 0;
    const std::string& text;
    double before = 0;
    double after = 0;
    const LineOutcome& outcome;
};

// Told of each line a script runner carries out: as it starts, and after it has settled.
class LineObserver {
  public:
    virtual ~LineObserver() = default;
    virtual void lineStarting(int /*number*/, const std::string& /*text*/) {}
    virtual void lineDone(const LineDone& line) = 0;
};

} // namespace sim
