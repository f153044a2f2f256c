#pragma once

#include <support/StackFrame.h>

#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>

namespace sim {

using platform::ErrorKind;

// Why a line of a script could not be answered, returned from wherever it is found (a command,
// the device, a process's request) up to the line's outcome (LineOutcome), from which a script
// takes its exit code and --json its kind. An Error of a lower layer passes up as one of its
// kind; what an expectation found and where a process died come with the failure.
struct LineError {
    std::string message;
    ErrorKind kind = ErrorKind::Script;
    // What the state held, for an expectation, and what of it differs from an object or array
    // expected (StateDifference.h): null unless the failure is such an expectation.
    std::optional<nlohmann::json> held = std::nullopt;
    nlohmann::json difference = nullptr;
    // Where a fatal signal struck a process that died, when it was read.
    Stack stack = {};

    LineError() = default;
    LineError(std::string text, ErrorKind errorKind) : message(std::move(text)), kind(errorKind) {}
    LineError(platform::Error error) : message(std::move(error.message)), kind(error.kind) {}

    // The detail, when there is one, is shown in parentheses after the command's usage.
    static LineError usage(std::string detail = {}) {
        return {std::move(detail), ErrorKind::Usage};
    }
    static LineError script(std::string message) { return {std::move(message), ErrorKind::Script}; }
    static LineError failed(std::string message, std::optional<nlohmann::json> held = std::nullopt,
                            nlohmann::json difference = nullptr) {
        LineError error{std::move(message), ErrorKind::Failed};
        error.held = std::move(held);
        error.difference = std::move(difference);
        return error;
    }
    static LineError device(std::string message) { return {std::move(message), ErrorKind::Device}; }
    static LineError crashed(std::string message, Stack stack) {
        LineError error{std::move(message), ErrorKind::Crashed};
        error.stack = std::move(stack);
        return error;
    }

    // The kind as --json names it; a usage error is the script's.
    const char* kindName() const;
};

// What a command, the device or a process's handler gives back: its value or the line's error.
template <typename T> using LineResult = platform::ErrorOr<T, LineError>;

} // namespace sim
