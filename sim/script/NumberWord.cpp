#include <script/NumberWord.h>

#include <charconv>
#include <cmath>

namespace sim {
namespace {

std::string shortest(double value) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

} // namespace

std::string describeNumberRule(const NumberRule& rule) {
    std::string kind = rule.whole ? "whole number" : "number";
    bool low = std::isfinite(rule.low), high = std::isfinite(rule.high);
    if (low && high)
        return kind + " from " + shortest(rule.low) + " to " + shortest(rule.high);
    if (low)
        return kind + " of " + shortest(rule.low) + " or more";
    if (high)
        return kind + " of " + shortest(rule.high) + " or less";
    return kind;
}

platform::ErrorOr<double> parseNumberWord(const std::string& text, const NumberRule& rule) {
    const std::string quoted = "'" + text + "'";
    if (text.starts_with("+"))
        return platform::Error{quoted + " is no number; write it without the + sign"};
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return platform::Error{quoted + " is no number"};
    if (!std::isfinite(value))
        return platform::Error{quoted + " is no finite number"};
    if (value < rule.low || value > rule.high || (rule.whole && value != std::floor(value)))
        return platform::Error{quoted + " is no " + describeNumberRule(rule)};
    return value;
}

} // namespace sim
