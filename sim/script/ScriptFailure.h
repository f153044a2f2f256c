#pragma once

#include <support/StackFrame.h>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace sim {

// Why a line of a script could not be answered, thrown from wherever it is found (a command, the
// device, a process's request) and caught once, into the line's outcome (LineOutcome), from
// which a script takes its exit code and --json its kind. A process serving a request throws it
// too; the request then fails with its message.
class ScriptFailure final : public std::exception {
  public:
    enum class Kind {
        usage,   // the words do not fit the command; the runner names its forms (exit 2)
        script,  // the line cannot be carried out (exit 2)
        failed,  // the command ran and its answer is a failure: a failed expectation, a
                 // default that does not exist (exit 1)
        device,  // the device could not do what the line asked (exit 2)
        hung,    // a process gave no answer in time (exit 2)
        crashed, // a process died (exit 2)
    };

    // The detail, when there is one, is shown in parentheses after the command's usage.
    static ScriptFailure usage(std::string detail = {}) { return {Kind::usage, std::move(detail)}; }
    static ScriptFailure script(std::string message) { return {Kind::script, std::move(message)}; }
    // `held` is what the state held, for an expectation, and `difference` what of it differs
    // from an object or array expected (StateDifference.h).
    static ScriptFailure failed(std::string message,
                                std::optional<nlohmann::json> held = std::nullopt,
                                nlohmann::json difference = nullptr) {
        ScriptFailure failure{Kind::failed, std::move(message)};
        failure.held_ = std::move(held);
        failure.difference_ = std::move(difference);
        return failure;
    }
    static ScriptFailure device(std::string message, Kind kind = Kind::device) {
        return {kind, std::move(message)};
    }
    // A process died; `stack` is where a fatal signal struck it, when it was read.
    static ScriptFailure crashed(std::string message, Stack stack) {
        ScriptFailure failure{Kind::crashed, std::move(message)};
        failure.stack_ = std::move(stack);
        return failure;
    }

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    Kind kind() const { return kind_; }
    const std::optional<nlohmann::json>& held() const { return held_; }
    // Null unless the failure is an expectation on an object or array.
    const nlohmann::json& difference() const { return difference_; }
    // Empty unless a process died of a fatal signal and its stack was read.
    const Stack& stack() const { return stack_; }
    // The kind as --json names it; a usage error is the script's.
    const char* kindName() const {
        switch (kind_) {
        case Kind::failed:
            return "failed";
        case Kind::device:
            return "device";
        case Kind::hung:
            return "hung";
        case Kind::crashed:
            return "crashed";
        case Kind::usage:
        case Kind::script:
            break;
        }
        return "script";
    }

  private:
    ScriptFailure(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
    std::optional<nlohmann::json> held_;
    nlohmann::json difference_;
    Stack stack_;
};

} // namespace sim
