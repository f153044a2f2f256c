#pragma once

#include <Device/ErrorOr.h>

#include <charconv>
#include <concepts>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

// What a number given as a word may be.
struct NumberRule {
    double low = -std::numeric_limits<double>::infinity();
    double high = std::numeric_limits<double>::infinity();
    bool whole = false;
};

// A finite number written as a word of a script: decimal, with an optional minus sign and
// exponent. The one reader of numbers for every command and device setting; what is wrong with
// the word, naming it, when it is no such number.
platform::ErrorOr<double> parseNumberWord(const std::string& text, const NumberRule& rule = {});

// What the rule takes, as an error names it: "number from 1 to 6", "whole number of 0 or more".
std::string describeNumberRule(const NumberRule& rule);

// A number in decimal digits, with a minus sign where the type takes one, and nothing else
// around it: a whole number for an integer type; for a floating one, a point, an exponent, inf
// and nan too. None when the text is no such number or the type cannot hold it. The one reader
// of numbers that are no script's number words (those go through parseNumberWord).
template <typename Number>
concept DecimalNumber = std::integral<Number> || std::floating_point<Number>;

template <DecimalNumber Number> std::optional<Number> parseDecimal(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// How a number is written for a person or for JSON: the shortest text that reads back as the
// same value, or with a count of decimals or of significant digits (as printf's %.Nf and %.Ng
// write it).
struct NumberForm {
    enum class Kind { shortest, decimals, significant };
    Kind kind = Kind::shortest;
    int digits = 0;

    static NumberForm decimals(int digits) { return {Kind::decimals, digits}; }
    static NumberForm significant(int digits) { return {Kind::significant, digits}; }
};

// The one writer of numbers: "nan", "inf" and "-inf" where the value is not finite.
std::string numberText(double value, NumberForm form = {});

} // namespace sim
