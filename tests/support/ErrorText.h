#pragma once

#include <Device/ErrorOr.h>

#include <optional>
#include <string>

namespace support {

// A result's error text, or nothing when it succeeded, for a test to compare with the error it
// expects.
template <typename T> std::optional<std::string> errorOf(const platform::ErrorOr<T>& result) {
    if (result)
        return std::nullopt;
    return result.error();
}

} // namespace support
