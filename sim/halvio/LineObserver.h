#pragma once

#include "Command.h"
#include "ScriptFailure.h"

#include <string>

namespace sim {

// What became of one line a runner carried out: its answer (a line its guard leaves out answers
// "skipped") or its failure, and the virtual time before and after it.
struct LineOutcome {
    int number = 0;
    const std::string& text;
    double before = 0;
    double after = 0;
    const Answer* answer = nullptr;
    const ScriptFailure* failure = nullptr;
};

// Told of each line a script runner has carried out, after it has settled.
class LineObserver {
  public:
    virtual ~LineObserver() = default;
    virtual void lineDone(const LineOutcome& outcome) = 0;
};

} // namespace sim
