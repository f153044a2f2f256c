#pragma once

#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <istream>

namespace sim {

// Reads a trace that TraceWriter wrote, rebuilding the state after each entry from the
// keyframes and changes.
class TraceReader final {
  public:
    using Visit = std::function<void(const nlohmann::json& entry, const nlohmann::json& state)>;

    struct Whole {
        nlohmann::json ending; // null for a trace cut short
        nlohmann::json state;  // after the last entry
    };

    // Calls back with each entry (its state or changes left in) and the state after it. An error
    // for what is no trace.
    static platform::ErrorOr<Whole> read(std::istream& in, const Visit& visit);
};

} // namespace sim
