/*
 * Converts between numbers and the words of a script, and phrases the rule a number must keep so
 * that a refusal can quote it.
 */
#include <script/NumberWord.h>

#include <charconv>
#include <cmath>

namespace sim {

std::string numberText(double value, NumberForm form) {
    // Enough for every double with up to 17 digits after the point or significant.
    char text[400];
    auto* const last = text + sizeof text;
    std::to_chars_result written;
    if (form.kind == NumberForm::Kind::decimals)
        written = std::to_chars(text, last, value, std::chars_format::fixed, form.digits);
    else if (form.kind == NumberForm::Kind::significant)
        written = std::to_chars(text, last, value, std::chars_format::general, form.digits);
    else
        written = std::to_chars(text, last, value);
    // to_chars writes no terminating null, so the end it returns sets the length.
    return std::string(text, written.ptr);
}

std::string describeNumberRule(const NumberRule& rule) {
    std::string kind = rule.whole ? "whole number" : "number";
    // An infinite bound means no limit on that side and is left out of the wording.
    bool low = std::isfinite(rule.low), high = std::isfinite(rule.high);
    if (low && high)
        return kind + " from " + numberText(rule.low) + " to " + numberText(rule.high);
    if (low)
        return kind + " of " + numberText(rule.low) + " or more";
    if (high)
        return kind + " of " + numberText(rule.high) + " or less";
    return kind;
}

platform::ErrorOr<double> parseNumberWord(const std::string& text, const NumberRule& rule) {
    const std::string quoted = "'" + text + "'";
    if (text.starts_with("+"))
        return platform::Error{quoted + " is no number; write it without the + sign"};
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Stopping short of the end is refused too, so "12px" does not pass as 12.
    if (error != std::errc() || end != text.data() + text.size())
        return platform::Error{quoted + " is no number"};
    // from_chars accepts "inf" and "nan". This must come before the range test, where a NaN
    // compares false against both bounds.
    if (!std::isfinite(value))
        return platform::Error{quoted + " is no finite number"};
    // Wholeness is judged by value: "2.0" passes, 2.5 differs from its floor 2 and does not.
    if (value < rule.low || value > rule.high || (rule.whole && value != std::floor(value)))
        return platform::Error{quoted + " is no " + describeNumberRule(rule)};
    return value;
}

} // namespace sim
