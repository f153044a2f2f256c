#include <Foundation/PropertyListXMLValues.h>

#include <Foundation/Base64.h>
#include <Foundation/ISO8601.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/NumberText.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

namespace PropertyList::detail {
namespace {

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

} // namespace

// By length and first letter, since a name is looked up for every element of every list.
std::optional<Element> elementNamed(std::string_view name) {
    const auto is = [&](std::string_view known, Element element) -> std::optional<Element> {
        return name == known ? std::optional(element) : std::nullopt;
    };
    if (name.empty())
        return std::nullopt;
    switch (name.size() * 128 + static_cast<unsigned char>(name[0])) {
    case 3 * 128 + 'k':
        return is("key", Element::Key);
    case 4 * 128 + 'd':
        return name[1] == 'i'   ? is("dict", Element::Dict)
               : name[3] == 'e' ? is("date", Element::Date)
                                : is("data", Element::Data);
    case 4 * 128 + 't':
        return is("true", Element::True);
    case 4 * 128 + 'r':
        return is("real", Element::Real);
    case 5 * 128 + 'a':
        return is("array", Element::Array);
    case 5 * 128 + 'f':
        return is("false", Element::False);
    case 5 * 128 + 'p':
        return is("plist", Element::Plist);
    case 6 * 128 + 's':
        return is("string", Element::String);
    case 7 * 128 + 'i':
        return is("integer", Element::Integer);
    default:
        return std::nullopt;
    }
}

bool admits(Element container, std::size_t values, bool keyWaiting, Element element) {
    switch (container) {
    case Element::Plist:
        return values == 0 && element != Element::Key;
    case Element::Dict:
        return keyWaiting ? element != Element::Key : element == Element::Key;
    default:
        return element != Element::Key;
    }
}

// Decimal or, as Apple's reader also takes, 0x-prefixed hexadecimal, with an optional sign.
// Values past INT64_MAX up to UINT64_MAX read as unsigned; anything beyond is malformed.
id parseInteger(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Reading into an unsigned type refuses a second sign, and an empty text has no digits.
    if (error != std::errc() || end != text.data() + text.size()) {
        return nullptr;
    }
    constexpr uint64_t signBit = uint64_t{1} << 63;
    if (negative) {
        return magnitude <= signBit
                   ? NSNumber::numberWithLongLong(static_cast<int64_t>(0 - magnitude))
                   : nullptr;
    }
    return magnitude < signBit ? NSNumber::numberWithLongLong(static_cast<int64_t>(magnitude))
                               : NSNumber::numberWithUnsignedLongLong(magnitude);
}

// A decimal real, or NaN and the infinities as the writers of lists spell them: "nan", "inf",
// "+infinity", "-infinity" and so on, in any case.
id parseReal(std::string_view text) {
    const std::size_t sign = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    const std::string_view word = text.substr(sign);
    const double direction = text.starts_with('-') ? -1.0 : 1.0;
    if (equalsIgnoringCase(word, "nan")) {
        return NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN());
    }
    if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity")) {
        return NSNumber::numberWithDouble(direction * std::numeric_limits<double>::infinity());
    }
    const std::size_t length = platform::NumberText::decimalRealLength(text);
    if (length == 0 || length != text.size()) {
        return nullptr;
    }
    return NSNumber::numberWithDouble(platform::NumberText::decimalRealValue(text));
}

id scalarValue(Element element, std::string_view text) {
    switch (element) {
    case Element::True:
    case Element::False:
        return text.empty() ? NSNumber::numberWithBool(element == Element::True) : nullptr;
    case Element::String:
        return NSString::stringWithString(std::string(text));
    case Element::Integer:
        return parseInteger(text);
    case Element::Real:
        return parseReal(text);
    case Element::Date: {
        const auto seconds = platform::ISO8601::parse(text);
        return seconds ? NSDate::dateWithTimeIntervalSinceReferenceDate(*seconds) : nullptr;
    }
    case Element::Data: {
        auto bytes = platform::Base64::decode(text);
        return bytes ? std::make_shared<NSData>(std::move(*bytes)) : nullptr;
    }
    default:
        return nullptr;
    }
}

} // namespace PropertyList::detail
