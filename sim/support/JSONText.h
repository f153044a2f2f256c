#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace sim {

// The value as JSON text, with any bytes that are not UTF-8 (a script line as written may hold
// them) replaced by U+FFFD: JSON holds only UTF-8, and the library throws rather than write them.
std::string jsonText(const nlohmann::json& value, int indent = -1);

} // namespace sim
