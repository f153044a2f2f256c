#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace sim {

// What an expectation on an object or array asked for against what the state holds, key by key:
// an array of {"path": POINTER, "expected": VALUE, "actual": VALUE}, each path a JSON Pointer
// from the state's top (`at` is the pointer of the two values compared), the side that lacks the
// key or entry without its field. Objects differ at each key one of them lacks and at each key
// whose values differ, arrays at each index likewise; values that are neither object nor array
// differ where they are not equal (numbers by value). With `subset`, only the expected keys are
// compared: a key the state has beyond them is no difference, an array's length still is.
nlohmann::json stateDifference(const nlohmann::json& expected, const nlohmann::json& actual,
                               bool subset, const std::string& at);

// "1 difference", "3 differences".
std::string differenceCount(const nlohmann::json& difference);

// The difference in one line, "/a: expected 1, actual 2; /b: expected none, actual true", the
// first few entries and how many more there are.
std::string differenceInOneLine(const nlohmann::json& difference);

// The difference as rows of three aligned columns, path, expected and actual, each row after the
// indent; at most `most` rows, and then one saying how many more there are.
std::vector<std::string> differenceRows(const nlohmann::json& difference, const std::string& indent,
                                        std::size_t most);

// A JSON Pointer's step for the key: ~ as ~0 and / as ~1.
std::string pointerStep(const std::string& key);

} // namespace sim
