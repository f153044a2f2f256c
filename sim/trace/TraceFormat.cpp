/*
 * Builds the first and last lines of a trace; isHeader looks for the key alone, whatever value it
 * holds.
 */
#include <trace/TraceFormat.h>

#include <utility>

namespace sim::trace {

nlohmann::json header(const std::string& source) {
    return {{kHeaderKey, kVersion}, {"source", source}};
}

bool isHeader(const nlohmann::json& line) {
    return line.is_object() && line.contains(kHeaderKey);
}

nlohmann::json endLine(nlohmann::json ending) {
    return {{kEndKey, std::move(ending)}};
}

} // namespace sim::trace
