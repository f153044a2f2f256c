/*
 * Renders a property list value as indented old-style text. A string at the top comes back raw;
 * other values go to describe, which tests the dynamic type and picks a formatter. Dictionaries
 * and arrays call describe again for their entries with a level one higher, and each call returns
 * its finished text for the caller to append. The level passed down sets the indentation, and
 * nothing is shared between calls.
 */
#include "DefaultsText.h"

#include "PropertyListText.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/Unicode.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr std::size_t kStep = 4;

// Empty text is not bare, so it prints as a pair of quotes and an entry keeps a visible value.
bool bare(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
}

// Quoted with the old-style escapes: \" \\ \n \t, and \Uxxxx for what is not ASCII.
std::string quotedText(const std::string& text) {
    std::string out = "\"";
    auto points = platform::Unicode::codePoints(text);
    // Text that does not decode into code points goes between the quotes byte for byte, with
    // nothing escaped.
    if (!points)
        return out + text + "\"";
    // Works on UTF-16 units because the escape has four digits: U+1F600 comes out as \Ud83d\Ude00.
    for (char32_t point : platform::Unicode::utf16(*points)) {
        if (point == '"' || point == '\\')
            out += {'\\', static_cast<char>(point)};
        else if (point == '\n')
            out += "\\n";
        else if (point == '\t')
            out += "\\t";
        else if (point < 0x20 || point > 0x7e) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\U%04x", static_cast<unsigned>(point));
            out += escape;
        } else
            out += static_cast<char>(point);
    }
    return out + "\"";
}

std::string stringText(const std::string& text) {
    return bare(text) ? text : quotedText(text);
}

std::string numberText(const NSNumber& number) {
    switch (number.kind()) {
    case NSNumber::Kind::Boolean:
        return number.boolValue() ? "1" : "0";
    case NSNumber::Kind::Integer:
        return std::to_string(number.longLongValue());
    case NSNumber::Kind::Unsigned:
        return std::to_string(number.unsignedLongLongValue());
    case NSNumber::Kind::Real:
        break;
    }
    const double value = number.doubleValue();
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, so 5.0 gives 5. It adds no terminator, hence the string is built from the end
    // pointer.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string spaces(std::size_t level) {
    return std::string(level * kStep, ' ');
}

std::string describe(const NSObject& value, std::size_t level);

std::string describeDictionary(const NSDictionary& dictionary, std::size_t level) {
    // The opening brace carries its own indentation even when it follows a key, so at level 1 four
    // extra spaces stand after the equals sign. No newline follows the closing brace; the caller
    // adds the separator.
    std::string out = spaces(level) + "{\n";
    for (const auto& [key, entry] : dictionary.entries())
        out += spaces(level + 1) + stringText(key) + " = " + describe(*entry, level + 1) + ";\n";
    return out + spaces(level) + "}";
}

std::string describeArray(const NSArray& array, std::size_t level) {
    std::string out = spaces(level) + "(\n";
    for (std::size_t i = 0; i < array.count(); ++i)
        out += spaces(level + 1) + describe(*array.objectAtIndex(i), level + 1) +
               (i + 1 < array.count() ? ",\n" : "\n");
    return out + spaces(level) + ")";
}

std::string describe(const NSObject& value, std::size_t level) {
    if (auto* number = dynamic_cast<const NSNumber*>(&value))
        return numberText(*number);
    if (auto* string = dynamic_cast<const NSString*>(&value))
        return stringText(string->UTF8String());
    if (auto* date = dynamic_cast<const NSDate*>(&value))
        return quotedText(dateText(date->timeIntervalSinceReferenceDate()));
    if (auto* data = dynamic_cast<const NSData*>(&value))
        return dataText(data->bytes());
    if (auto* dictionary = dynamic_cast<const NSDictionary*>(&value))
        return describeDictionary(*dictionary, level);
    if (auto* array = dynamic_cast<const NSArray*>(&value))
        return describeArray(*array, level);
    // A value of none of these types prints as its class name in place of its contents.
    return quotedText("(a " + value.className() + ")");
}

} // namespace

std::string describeDefaults(const NSObject& value) {
    if (auto* string = dynamic_cast<const NSString*>(&value))
        return string->UTF8String();
    return describe(value, 0);
}

} // namespace sim
