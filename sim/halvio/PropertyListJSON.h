#pragma once

#include <Foundation/NSObject.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sim {

// A property-list value as the state shows it. Reals that are single-precision values widened
// show as their shortest single-precision form (0.55, not 0.550000011920929).
nlohmann::json propertyListToJSON(const NSObject& value);

// A typed value as the defaults tool takes it: -bool, -int, -float or -string, then the text.
// An error text for a type or text it does not take.
struct TypedValue {
    id value;
    std::string error;
};
TypedValue parseTypedValue(const std::string& type, const std::string& text);

} // namespace sim
