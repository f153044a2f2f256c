#pragma once

#include <string>
#include <utility>
#include <variant>

namespace platform {

// Why a call failed, in words for the person driving the device.
struct Error {
    std::string message;
};

// What a call inside the device or the simulation gives back when it can fail: its value, or
// the Error that kept it from one. True when it holds the value. (std::expected is this, from
// C++23 on; the project builds as C++20.)
template <typename T> class [[nodiscard]] ErrorOr final {
  public:
    ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    const std::string& error() const { return std::get<1>(state_).message; }
    // The value moved out, for TRY.
    T releaseValue() { return std::move(value()); }

  private:
    std::variant<T, Error> state_;
};

// A call that gives back nothing but may fail.
template <> class [[nodiscard]] ErrorOr<void> final {
  public:
    ErrorOr() = default;
    ErrorOr(Error error) : error_(std::move(error)), failed_(true) {}

    explicit operator bool() const { return !failed_; }
    const std::string& error() const { return error_.message; }
    void releaseValue() {}

  private:
    Error error_;
    bool failed_ = false;
};

} // namespace platform

// The value of an ErrorOr expression, or else a return of its error from the function around
// it, which gives back an ErrorOr of any kind: an error passes up with its reason as it was
// found, without being unwrapped and wrapped again by hand. A statement expression, which GCC and
// Clang both take.
#define TRY(expression)                                                                            \
    ({                                                                                             \
        auto _tried = (expression);                                                                \
        if (!_tried)                                                                               \
            return ::platform::Error{_tried.error()};                                              \
        _tried.releaseValue();                                                                     \
    })
