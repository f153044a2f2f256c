#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace sim::trace {

// The names a trace is written with, for its writers and readers alike (docs/HALVIO.md tells the
// format). The first line is the header, {"halvioTrace": 1, "source": NAME}; the last, when the
// run ended rather than stopped, is {"end": {...}}.
inline constexpr const char* kHeaderKey = "halvioTrace";
inline constexpr int kVersion = 1;
inline constexpr const char* kEndKey = "end";

nlohmann::json header(const std::string& source);
bool isHeader(const nlohmann::json& line);
// The ending line, which says how the run ended and how many entries it wrote.
nlohmann::json endLine(nlohmann::json ending);

} // namespace sim::trace
