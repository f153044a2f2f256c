#pragma once

#include <Device/ErrorOr.h>

#include <Foundation/NSObject.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sim {

// A number as the state shows it. A double that is a single-precision value widened shows as
// that value's shortest form (0.55, not 0.550000011920929); NaN and the infinities show as the
// strings "nan", "inf" and "-inf", which no finite number can be mistaken for.
nlohmann::json stateNumber(double value);

// A property-list value as the state shows it, its reals as stateNumber shows them.
nlohmann::json propertyListToJSON(const NSObject& value);

// A typed value as the defaults tool takes it: a type flag, then the text. -string; -int or
// -integer; -float or -real; -bool or -boolean (true, false, yes, no, 1 or 0 in any case); -date
// (2024-05-01T12:00:00Z, or as plist print shows one); -data (hexadecimal). An error text for a
// type or text it does not take.
platform::ErrorOr<id> parseTypedValue(const std::string& type, const std::string& text);
// Whether the word is one of the type flags parseTypedValue takes.
bool isTypeFlag(const std::string& word);

} // namespace sim
