#pragma once

#include <runner/Command.h>
#include <script/LineError.h>

#include <optional>
#include <string>

namespace sim {

// How one line of halvio ended: answered (or passed over by its guard), or failed in one of
// three ways, each ending a script with its own exit code. Scripts, the interactive mode and the
// page all turn this into what they show; it is made from what the line's command returned, and
// only here does an error's kind become the line's.
class LineOutcome final {
  public:
    enum class Kind {
        answered,
        failed,     // the command ran and its answer is a failure, as an expectation's (exit 1)
        badLine,    // the line does not split, names no command or does not fit it (exit 2)
        deviceFault // the device could not do it, or a process hung or died (exit 2)
    };

    // The answer, or the error that kept the line from one.
    static LineOutcome of(LineResult<Answer> result);
    static LineOutcome badLine(std::string message);
    // A line whose guard leaves this device out: answered "skipped".
    static LineOutcome skipped();

    LineOutcome() = default;

    Kind kind() const;
    bool answered() const { return !failure_; }
    bool wasSkipped() const { return skipped_; }
    const Answer& answer() const { return answer_; }
    // Only for an outcome that is not answered.
    const LineError& failure() const { return *failure_; }
    // As a script ends on the line: 0 when it was answered.
    int exitCode() const;

  private:
    Answer answer_;
    std::optional<LineError> failure_;
    bool skipped_ = false;
};

} // namespace sim
