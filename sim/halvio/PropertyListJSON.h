#pragma once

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

// A typed value as the defaults tool takes it: -bool, -int, -float or -string, then the text.
// An error text for a type or text it does not take.
struct TypedValue {
    id value;
    std::string error;
};
TypedValue parseTypedValue(const std::string& type, const std::string& text);

} // namespace sim
