#pragma once

#include <optional>
#include <string>
#include <string_view>

// Moments as XML property lists write them, "2001-01-01T00:00:00Z": UTC, whole seconds, in the
// proleptic Gregorian calendar. Years stay within 0001 to 9999, which four digits write and
// every other reader of lists accepts.
namespace platform::ISO8601 {

// Seconds since 2001-01-01 00:00:00 UTC of exactly that form, each field in its range; nothing
// for any other text.
std::optional<double> parse(std::string_view text);

// The moment to the whole second at or before it; nothing for one outside the years written.
std::optional<std::string> format(double secondsSinceReferenceDate);

} // namespace platform::ISO8601
