/*
 * Follows a path into a copy of the state and decides whether the value found there meets an
 * operator and an expected value. The path is split into steps, and each step replaces the value
 * reached so far with one of its children or its length, while a pointer and the text walked grow
 * beside it. The pointer goes along to stateDifference, the walked text into error messages. A
 * path that leads nowhere or a malformed expectation comes back as an error; a check that merely
 * does not hold is a result.
 */
#include <script/Expectation.h>

#include <support/JSONText.h>

#include <script/NumberWord.h>
#include <script/StateDifference.h>
#include <support/Text.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

namespace sim {
namespace {

// An empty path gives no steps and so names the whole state.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> steps;
    const bool pointer = path.starts_with("/");
    std::stringstream stream(pointer ? path.substr(1) : path);
    for (std::string step; std::getline(stream, step, pointer ? '/' : '.');)
        steps.push_back(step);
    // getline yields nothing after a final separator, yet in a pointer that last empty piece is a
    // key: "/a/" is "a" and then "".
    if (pointer && path.ends_with("/"))
        steps.push_back("");
    if (!pointer)
        return steps;
    for (auto& step : steps) {
        std::string key;
        // One pass from the left, so that an unescaped character is not read again: "~01" becomes
        // "~1", not "/". A ~ before anything else stays as it is.
        for (std::size_t i = 0; i < step.size(); ++i) {
            if (step[i] == '~' && i + 1 < step.size() && (step[i + 1] == '0' || step[i + 1] == '1'))
                key += step[++i] == '0' ? '~' : '/';
            else
                key += step[i];
        }
        step = key;
    }
    return steps;
}

// Levenshtein distance in a single row: before round i, row[j] is the cost of turning the first i
// - 1 characters of a into the first j of b. `diagonal` keeps the old row[j - 1], already
// overwritten by then. For "ab" and "b" the row goes 0 1, then 1 1, then 2 1, and the distance is
// 1.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string nearestKeys(const nlohmann::json& object, const std::string& key) {
    std::vector<std::pair<std::size_t, std::string>> keys;
    // When one name begins with the other the distance counts as 0, so for "vis" the key "visible"
    // comes ahead of "via", one edit away.
    for (const auto& [name, value] : object.items())
        keys.emplace_back(
            name.starts_with(key) || key.starts_with(name) ? 0 : editDistance(name, key), name);
    if (keys.empty())
        return "it has no keys";
    // Pairs order by distance first and by name among equals, which keeps the message the same
    // from run to run.
    std::sort(keys.begin(), keys.end());
    // The nearest three (Clang 14 cannot build views::take over libstdc++ 12, as CI does).
    keys.resize(std::min<std::size_t>(keys.size(), 3));
    return "nearest: " + join(keys, ", ", [](const auto& key) { return key.second; });
}

std::string where(const std::string& walked) {
    return walked.empty() ? "the state" : walked;
}

// The value at a path, and the JSON Pointer that leads to it with every index counted from
// the start.
struct Found {
    nlohmann::json value;
    std::string pointer;
};

// One step of a path from the value at `walked`, or why it leads nowhere.
platform::ErrorOr<void> step(Found& found, const std::string& name, const std::string& walked) {
    auto& value = found.value;
    // A real key is tried first, so an object's own "length" key hides its size.
    if (value.is_object() && value.contains(name)) {
        value = nlohmann::json(value.at(name));
        found.pointer += "/" + pointerStep(name);
        return {};
    }
    if (name == "length" && (value.is_array() || value.is_object() || value.is_string())) {
        // A JSON string's own size() is 1, as for any single value, so the text's bytes are
        // counted instead.
        value = value.is_string() ? value.get<std::string>().size() : value.size();
        found.pointer += "/length";
        return {};
    }
    if (value.is_object())
        return platform::Error{where(walked) + " has no key '" + name + "'; " +
                               nearestKeys(value, name)};
    if (!value.is_array())
        return platform::Error{where(walked) + " is " +
                               (value.is_null() ? "null" : jsonText(value)) + ", which has no '" +
                               name + "'"};
    auto index = parseDecimal<long long>(name);
    if (!index)
        return platform::Error{where(walked) + " is an array; '" + name + "' is no index of it"};
    long long size = static_cast<long long>(value.size());
    // With 5 entries, -1 becomes 4 and is accepted, while -6 becomes -1 and is refused below.
    long long at = *index < 0 ? size + *index : *index;
    if (at < 0 || at >= size)
        return platform::Error{where(walked) + " has " + std::to_string(size) + " entries; " +
                               name + " is past its end"};
    value = nlohmann::json(value.at(static_cast<std::size_t>(at)));
    // The resolved index is recorded, not the one written: "/levels/-1" gives "/levels/4" when
    // there are 5.
    found.pointer += "/" + std::to_string(at);
    return {};
}

// A number, or one of the strings the state shows for a number that is not finite.
std::optional<double> numeric(const nlohmann::json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value == "nan")
        return std::numeric_limits<double>::quiet_NaN();
    if (value == "inf")
        return std::numeric_limits<double>::infinity();
    if (value == "-inf")
        return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

// Gives nothing for an operator that is not among these, which checkExpectation uses to recognise
// them. With a NaN on either side each of them is false.
std::optional<bool> compareNumbers(double actual, const std::string& op, double expected) {
    if (op == "<")
        return actual < expected;
    if (op == "<=")
        return actual <= expected;
    if (op == ">")
        return actual > expected;
    if (op == ">=")
        return actual >= expected;
    // The equality test is there for infinities: inf - inf is NaN, which is within no tolerance.
    if (op == "~=")
        return actual == expected || std::fabs(actual - expected) <= 1e-6;
    return std::nullopt;
}

// Text holds a substring, an array holds an entry equal as a whole, and an object holds a key of
// that name. Any other pairing is false, not an error.
bool contains(const nlohmann::json& actual, const nlohmann::json& expected) {
    if (actual.is_string() && expected.is_string())
        return actual.get<std::string>().find(expected.get<std::string>()) != std::string::npos;
    if (actual.is_array())
        for (const auto& entry : actual)
            if (entry == expected)
                return true;
    if (actual.is_object() && expected.is_string())
        return actual.contains(expected.get<std::string>());
    return false;
}

platform::ErrorOr<Found> lookUp(const nlohmann::json& state, const std::string& path) {
    // An empty pointer stands for the whole state.
    Found found{state, ""};
    std::string walked;
    for (const auto& name : splitPath(path)) {
        if (auto stepped = step(found, name, walked); !stepped)
            return platform::Error{stepped.error()};
        walked += (path.starts_with("/") ? "/" : walked.empty() ? "" : ".") + name;
    }
    return found;
}

bool isContainer(const nlohmann::json& value) {
    return value.is_object() || value.is_array();
}

} // namespace

platform::ErrorOr<nlohmann::json> lookUpStatePath(const nlohmann::json& state,
                                                  const std::string& path) {
    return TRY(lookUp(state, path)).value;
}

platform::ErrorOr<ExpectationResult> checkExpectation(const nlohmann::json& state,
                                                      const std::string& path,
                                                      const std::string& op,
                                                      const std::string& text) {
    ExpectationResult result;
    auto found = TRY(lookUp(state, path));
    result.actual = std::move(found.value);
    // Parsing without exceptions marks bad JSON as discarded, and the text then stands as a
    // string: 3 is a number, but ready and nan become "ready" and "nan".
    auto expected = nlohmann::json::parse(text, nullptr, false);
    if (expected.is_discarded())
        expected = text;
    if (op == "==" || op == "!=") {
        bool equal = result.actual == expected;
        // Both go through double, so 1 equals 1.0.
        if (result.actual.is_number() && expected.is_number())
            equal = result.actual.get<double>() == expected.get<double>();
        // For != the left side is false, so the check holds exactly when the values are unequal.
        result.holds = (op == "==") == equal;
        if (op == "==" && !equal && isContainer(expected) && isContainer(result.actual))
            result.difference = stateDifference(expected, result.actual, false, found.pointer);
    } else if (op == "has") {
        if (!isContainer(expected))
            return platform::Error{"has takes an object or array of what the state must have; '" +
                                   text + "' is neither (== compares a value)"};
        // A single value in the state cannot hold keys or entries, so `holds` stays false and the
        // difference null.
        if (isContainer(result.actual)) {
            auto difference = stateDifference(expected, result.actual, true, found.pointer);
            result.holds = difference.empty();
            if (!result.holds)
                result.difference = std::move(difference);
        }
    } else if (op == "contains") {
        result.holds = contains(result.actual, expected);
    } else if (compareNumbers(0, op, 0)) {
        // An expected value that is no number makes the expectation malformed; an actual one that
        // is no number only fails it. The comparison can be dereferenced because this branch is
        // entered only for an operator it knows.
        auto wanted = numeric(expected);
        auto actual = numeric(result.actual);
        if (!wanted)
            return platform::Error{op + " compares numbers; '" + text + "' is no number"};
        result.holds = actual && *compareNumbers(*actual, op, *wanted);
    } else {
        return platform::Error{"the operator is one of == != < <= > >= ~= contains or has, not '" +
                               op + "'"};
    }
    return result;
}

} // namespace sim
