#pragma once

#include <optional>
#include <string>
#include <string_view>

// The conversions between the encodings that property lists carry text in.
namespace platform::Unicode {

// The code points of strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
// Nothing when the bytes are not UTF-8.
std::optional<std::u32string> codePoints(std::string_view utf8);

void appendUTF8(std::string& out, char32_t codePoint);

// UTF-16 code units, pairing the code points above U+FFFF as surrogates.
std::u16string utf16(std::u32string_view codePoints);

// UTF-8 of UTF-16 code units; nothing when a surrogate is unpaired.
std::optional<std::string> utf8(std::u16string_view units);

} // namespace platform::Unicode
