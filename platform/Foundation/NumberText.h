#pragma once

#include <cstddef>
#include <string_view>

// Decimal numbers in text, read the same way whatever the process's locale, for NSString's
// conversions and the property-list reader.
namespace platform::NumberText {

// The length of the longest prefix that reads as a decimal real: an optional sign, digits with an
// optional fraction or a fraction alone, and an optional exponent. 0 when there is none.
std::size_t decimalRealLength(std::string_view text);

// The value of a text that decimalRealLength reads whole. Too large a magnitude reads as an
// infinity, too small a one as zero.
double decimalRealValue(std::string_view decimal);

} // namespace platform::NumberText
