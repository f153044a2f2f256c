#pragma once

#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <string>

namespace sim {

// A path into the device's state: a JSON Pointer (/settingsFile/HVDisable-com.example.game,
// with ~1 for a / and ~0 for a ~ inside a key), or steps joined by dots where no key on the way
// holds one (overlay.visible). An array's index counts from the end when negative (/levels/-1
// is the last level), and `length` is the size of an array, object or string that has no key
// of that name. A path that leads nowhere is an error naming the nearest keys there are.
platform::ErrorOr<nlohmann::json> lookUpStatePath(const nlohmann::json& state,
                                                  const std::string& path);

// `expect PATH OP VALUE` against the device's state. OP is one of == != < <= > >= ~= (within
// 1e-6), contains, and has: an object or array holds the keys and entries given with the values
// given (StateDifference.h). VALUE is JSON, or a bare word taken as a string. The strings "nan",
// "inf" and "-inf", which the state shows for numbers that are not finite, order and compare as
// those numbers. An error when the expectation itself is malformed, or its path leads nowhere.
struct ExpectationResult {
    bool holds = false;
    nlohmann::json actual;
    // For a failed == or has between objects or arrays, what differs, key by key; else null.
    nlohmann::json difference;
};

platform::ErrorOr<ExpectationResult> checkExpectation(const nlohmann::json& state,
                                                      const std::string& path,
                                                      const std::string& op,
                                                      const std::string& value);

} // namespace sim
