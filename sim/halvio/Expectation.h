#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sim {

// `expect PATH OP VALUE` against the device's state. PATH walks objects by key and arrays by
// index (negative from the end), with `length` for a size; a missing step reads as null.
// OP is one of == != < <= > >= ~= (within 1e-6) and contains. VALUE is JSON, or a bare word
// taken as a string.
struct ExpectationResult {
    bool holds = false;
    nlohmann::json actual;
    std::string error; // the expectation itself was malformed
};

ExpectationResult checkExpectation(const nlohmann::json& state, const std::string& path,
                                   const std::string& op, const std::string& value);
nlohmann::json lookUpStatePath(const nlohmann::json& state, const std::string& path);

} // namespace sim
