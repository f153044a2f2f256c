/*
 * Converts text to numbers and booleans by reading a leading prefix and ignoring what follows.
 * Integers share one saturating 64-bit parser, reals go through NumberText, and text with no
 * number at its start gives zero.
 */
#include <Foundation/NSString.h>

#include <Foundation/NumberText.h>

#include <limits>

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view skippingSpace(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    return text.substr(at);
}

// The leading decimal integer, held at the ends of the 64-bit range when it is beyond them.
int64_t leadingInteger(std::string_view text) {
    text = skippingSpace(text);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        const int digit = c - '0';
        // Tests before multiplying, since signed overflow is undefined. Division truncates toward
        // zero, so at -922337203685477580 a digit 8 still fits and gives exactly the lowest value,
        // while a digit 9 stops here.
        if (value < (lowest + digit) / 10) {
            value = lowest;
            break;
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // The lowest value has no positive counterpart, so 9223372036854775808 and anything larger
    // become the maximum.
    return value == lowest ? std::numeric_limits<int64_t>::max() : -value;
}

} // namespace

bool NSString::boolValue() const {
    std::string_view text = skippingSpace(value_);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    // Leading zeros decide nothing: "-007" is true through its 7, "000" runs out and is false, and
    // "0.5" is false because it stops at the point.
    while (!text.empty() && text.front() == '0') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

int32_t NSString::intValue() const {
    // Parsed in 64 bits and then clamped: "3000000000" gives 2147483647, whereas NSNumber would
    // keep the low 32 bits.
    const int64_t value = leadingInteger(value_);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int64_t NSString::longLongValue() const {
    return leadingInteger(value_);
}

double NSString::doubleValue() const {
    const std::string_view text = skippingSpace(value_);
    // Measures the numeric prefix first, so that only those characters are converted.
    const std::size_t length = platform::NumberText::decimalRealLength(text);
    return length == 0 ? 0.0 : platform::NumberText::decimalRealValue(text.substr(0, length));
}

bool NSString::isEqual(const NSObject& other) const {
    const auto* string = dynamic_cast<const NSString*>(&other);
    return string != nullptr && string->value_ == value_;
}
