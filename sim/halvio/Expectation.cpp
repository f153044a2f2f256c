/*
 * Decides whether a value in the device's state meets an expectation. The path is walked one
 * dotted step at a time from the whole state, the expected text is read as JSON or kept as a
 * string, and the operator picks how the two are compared. A malformed expectation sets error,
 * while one that is merely untrue leaves holds false.
 */
#include "Expectation.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace sim {
namespace {

// The whole step has to be a number: -1 parses, but 1x is refused because the parse stops before
// its end.
std::optional<long long> parseIndex(const std::string& step) {
    long long index = 0;
    auto [end, error] = std::from_chars(step.data(), step.data() + step.size(), index);
    if (error != std::errc() || end != step.data() + step.size())
        return std::nullopt;
    return index;
}

nlohmann::json step(const nlohmann::json& value, const std::string& name) {
    // Tested before object keys, so length on an object gives its size even when it has a key of
    // that name. For a string it is the count of bytes.
    if (name == "length" && (value.is_array() || value.is_object() || value.is_string()))
        return value.is_string() ? value.get<std::string>().size() : value.size();
    if (value.is_object())
        return value.contains(name) ? value.at(name) : nlohmann::json();
    auto index = parseIndex(name);
    if (!value.is_array() || !index)
        return nullptr;
    long long size = static_cast<long long>(value.size());
    // With 3 entries, -1 becomes 2, the last one; -4 becomes -1, which is out of range and reads
    // as null.
    long long at = *index < 0 ? size + *index : *index;
    return at >= 0 && at < size ? value.at(static_cast<std::size_t>(at)) : nlohmann::json();
}

// An empty result means the operator is not an ordering one, which is how checkExpectation tells.
std::optional<bool> compareNumbers(double actual, const std::string& op, double expected) {
    if (op == "<")
        return actual < expected;
    if (op == "<=")
        return actual <= expected;
    if (op == ">")
        return actual > expected;
    if (op == ">=")
        return actual >= expected;
    if (op == "~=")
        return std::fabs(actual - expected) <= 1e-6;
    return std::nullopt;
}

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

} // namespace

nlohmann::json lookUpStatePath(const nlohmann::json& state, const std::string& path) {
    nlohmann::json value = state;
    std::stringstream steps(path);
    // An empty path yields no steps and so gives the whole state. Once a step reads as null, the
    // later ones stay null.
    for (std::string name; std::getline(steps, name, '.');)
        value = step(value, name);
    return value;
}

ExpectationResult checkExpectation(const nlohmann::json& state, const std::string& path,
                                   const std::string& op, const std::string& text) {
    ExpectationResult result;
    result.actual = lookUpStatePath(state, path);
    auto expected = nlohmann::json::parse(text, nullptr, false);
    // Text that is not JSON is a bare word. A string that looks like JSON, such as 8 or true,
    // needs its quotes to be compared as a string.
    if (expected.is_discarded())
        expected = text;
    if (op == "==" || op == "!=") {
        bool equal = result.actual == expected;
        if (result.actual.is_number() && expected.is_number())
            equal = result.actual.get<double>() == expected.get<double>();
        // For != the left side is false, so the expectation holds exactly when equal is false.
        result.holds = (op == "==") == equal;
    } else if (op == "contains") {
        result.holds = contains(result.actual, expected);
    } else if (auto ordered = compareNumbers(0, op, 0)) {
        // The comparison of 0 with 0 only asked whether the operator is known. An expected value
        // that is no number is an error, but an actual one just fails to hold.
        if (!expected.is_number())
            result.error = op + " compares numbers; '" + text + "' is no number";
        else
            result.holds = result.actual.is_number() &&
                           *compareNumbers(result.actual.get<double>(), op, expected.get<double>());
    } else {
        result.error = "the operator is one of == != < <= > >= ~= contains, not '" + op + "'";
    }
    return result;
}

} // namespace sim
