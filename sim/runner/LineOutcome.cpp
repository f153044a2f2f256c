/*
 * Turns a command's result into an outcome holding either an answer or an error, from which kind
 * and exitCode are worked out on demand, so the two cannot disagree.
 */
#include <runner/LineOutcome.h>

namespace sim {

LineOutcome LineOutcome::of(LineResult<Answer> result) {
    LineOutcome outcome;
    if (result)
        outcome.answer_ = result.releaseValue();
    else
        outcome.failure_ = result.releaseError();
    return outcome;
}

LineOutcome LineOutcome::badLine(std::string message) {
    LineOutcome outcome;
    outcome.failure_ = LineError::script(std::move(message));
    return outcome;
}

LineOutcome LineOutcome::skipped() {
    LineOutcome outcome;
    outcome.answer_ = {"skipped", "skipped"};
    outcome.skipped_ = true;
    return outcome;
}

LineOutcome::Kind LineOutcome::kind() const {
    if (!failure_)
        return Kind::answered;
    // Has no default, so a compiler can warn when a new error kind is not placed. A Hung error,
    // for example, leaves the switch as a deviceFault and exits with 2, the code a badLine gets
    // too.
    switch (failure_->kind) {
    case ErrorKind::Failed:
        return Kind::failed;
    case ErrorKind::Usage:
    case ErrorKind::Script:
        return Kind::badLine;
    case ErrorKind::Device:
    case ErrorKind::Hung:
    case ErrorKind::Crashed:
        break;
    }
    return Kind::deviceFault;
}

int LineOutcome::exitCode() const {
    switch (kind()) {
    case Kind::answered:
        return 0;
    case Kind::failed:
        return 1;
    case Kind::badLine:
    case Kind::deviceFault:
        break;
    }
    return 2;
}

} // namespace sim
