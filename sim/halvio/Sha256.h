#pragma once

#include <string>
#include <string_view>

namespace sim {

// The SHA-256 digest of the bytes, in base64: what a content-security policy names an inline
// style or script by ('sha256-...').
std::string sha256Base64(std::string_view bytes);

} // namespace sim
