#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace platform {

// What kind of failure an error is, as the device's driver tells them apart: each ends a script
// line its own way (an exit code, a kind in --json).
enum class ErrorKind {
    Usage,   // the words do not fit the command; the runner names its forms
    Script,  // the line cannot be carried out
    Failed,  // the command ran and its answer is a failure: a failed expectation, a default that
             // does not exist
    Device,  // the device could not do what was asked
    Hung,    // a process gave no answer in time
    Crashed, // a process died
};

// Why a call failed, in words for the person driving the device. A lower layer's error is the
// line's own unless a caller that knows better says what it is.
struct Error {
    std::string message;
    ErrorKind kind = ErrorKind::Script;
};

// An error of a lower layer's type that E is made from, and that is no value of the call's own
// (T): what an ErrorOr<T, E> takes as its error.
template <typename Other, typename E, typename T = void>
concept LowerError = !std::is_same_v<Other, E> && std::is_constructible_v<E, Other> &&
                     !std::is_constructible_v<T, Other>;

// What a call inside the device or the simulation gives back when it can fail: its value, or
// the error that kept it from one. True when it holds the value. The error is an Error, or a
// richer type of a layer's own (one with a message and a kind, made from an Error) that TRY
// passes an Error into. (std::expected is this, from C++23 on; the project builds as C++20.)
template <typename T, typename E = Error> class [[nodiscard]] ErrorOr final {
  public:
    ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(E error) : state_(std::in_place_index<1>, std::move(error)) {}
    // An error of a lower layer's type, passed up as this one's.
    template <LowerError<E, T> Other>
    ErrorOr(Other error) : state_(std::in_place_index<1>, E(std::move(error))) {}

    explicit operator bool() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return failure().message; }
    ErrorKind kind() const { return failure().kind; }
    // The error whole; only when there is one.
    const E& failure() const { return std::get<1>(state_); }
    // The value moved out, and the error, for TRY.
    T releaseValue() { return std::move(value()); }
    E releaseError() { return std::move(std::get<1>(state_)); }

  private:
    std::variant<T, E> state_;
};

// A call that gives back nothing but may fail.
template <typename E> class [[nodiscard]] ErrorOr<void, E> final {
  public:
    ErrorOr() = default;
    ErrorOr(E error) : error_(std::move(error)), failed_(true) {}
    template <LowerError<E> Other> ErrorOr(Other error) : error_(std::move(error)), failed_(true) {}

    explicit operator bool() const { return !failed_; }
    const std::string& error() const { return error_.message; }
    ErrorKind kind() const { return error_.kind; }
    const E& failure() const { return error_; }
    void releaseValue() {}
    E releaseError() { return std::move(error_); }

  private:
    E error_;
    bool failed_ = false;
};

} // namespace platform

// The value of an ErrorOr expression, or else a return of its error from the function around
// it, which gives back an ErrorOr of any kind: an error passes up with its reason and kind as
// it was found, without being unwrapped and wrapped again by hand. A statement expression, which
// GCC and Clang both take.
#define TRY(expression)                                                                            \
    ({                                                                                             \
        auto _tried = (expression);                                                                \
        if (!_tried)                                                                               \
            return _tried.releaseError();                                                          \
        _tried.releaseValue();                                                                     \
    })
