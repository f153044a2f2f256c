#pragma once

#include <Device/ErrorOr.h>

#include <limits>
#include <string>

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

} // namespace sim
