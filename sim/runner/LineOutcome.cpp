#include <runner/LineOutcome.h>

namespace sim {

LineOutcome LineOutcome::of(const std::function<Answer()>& action) {
    LineOutcome outcome;
    try {
        outcome.answer_ = action();
    } catch (const ScriptFailure& failure) {
        outcome.failure_ = failure;
    }
    return outcome;
}

LineOutcome LineOutcome::badLine(std::string message) {
    LineOutcome outcome;
    outcome.failure_ = ScriptFailure::script(std::move(message));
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
    switch (failure_->kind()) {
    case ScriptFailure::Kind::failed:
        return Kind::failed;
    case ScriptFailure::Kind::usage:
    case ScriptFailure::Kind::script:
        return Kind::badLine;
    case ScriptFailure::Kind::device:
    case ScriptFailure::Kind::hung:
    case ScriptFailure::Kind::crashed:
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
