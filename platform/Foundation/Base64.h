#pragma once

#include <optional>
#include <string>
#include <string_view>

// Base64 as XML property lists carry data.
namespace platform::Base64 {

std::string encode(std::string_view bytes);

// The bytes of a base64 text. XML white space may stand anywhere; padding must be exact and the
// bits it leaves over zero, so that every text reads one way only. Nothing when malformed.
std::optional<std::string> decode(std::string_view text);

} // namespace platform::Base64
