/*
 * Prints a property list value as indented old-style text by way of a visitor. describeDefaults
 * returns a top-level string untouched and passes the rest to describe, where PropertyList::visit
 * calls the method of Description that fits the value's kind. For containers that method leads to
 * describeArray or describeDictionary, which call describe for each entry one level deeper. The
 * nesting level is the one piece of state, and each value gets a Description of its own to hold
 * it.
 */
#include <defaults/DefaultsText.h>

#include <defaults/PropertyListText.h>
#include <script/NumberWord.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyListVisitor.h>
#include <Foundation/Unicode.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace sim {
namespace {

constexpr std::size_t kStep = 4;

// Punctuation counts against a text, so com.example and -5 are both quoted, as is empty text. The
// cast is needed because isalnum is undefined for a negative char, which a byte of UTF-8 may be.
bool bare(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c));
    });
}

// Quoted with the old-style escapes: \" \\ \n \t, and \Uxxxx for what is not ASCII.
std::string quotedText(const std::string& text) {
    std::string out = "\"";
    auto points = platform::Unicode::codePoints(text);
    if (!points)
        return out + text + "\"";
    for (char32_t point : platform::Unicode::utf16(*points)) {
        if (point == '"' || point == '\\')
            out += {'\\', static_cast<char>(point)};
        else if (point == '\n')
            out += "\\n";
        else if (point == '\t')
            out += "\\t";
        else if (point < 0x20 || point > 0x7e) {
            // Holds the backslash, the U, four hexadecimal digits and the terminator, seven bytes
            // in all. Four digits suffice because the loop runs over UTF-16 units rather than
            // whole code points.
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

std::string spaces(std::size_t level) {
    return std::string(level * kStep, ' ');
}

// Declared ahead because describe and the two container functions call each other.
std::string describe(const NSObject& value, std::size_t level);

std::string describeDictionary(const NSDictionary& dictionary, std::size_t level) {
    std::string out = spaces(level) + "{\n";
    for (const auto& [key, entry] : dictionary.entries())
        out += spaces(level + 1) + stringText(key) + " = " + describe(*entry, level + 1) + ";\n";
    return out + spaces(level) + "}";
}

std::string describeArray(const NSArray& array, std::size_t level) {
    std::string out = spaces(level) + "(\n";
    // A comma follows each element but the last. An empty array still takes two lines, one for
    // each parenthesis.
    for (std::size_t i = 0; i < array.count(); ++i)
        out += spaces(level + 1) + describe(*array.objectAtIndex(i), level + 1) +
               (i + 1 < array.count() ? ",\n" : "\n");
    return out + spaces(level) + ")";
}

// A value as the defaults tool prints it, at the nesting level of the line it stands on.
struct Description {
    // Used by the containers for their own brackets and, plus one, for their entries. The other
    // kinds ignore it, since their text continues a line already indented.
    std::size_t level;

    std::string boolean(bool value) { return value ? "1" : "0"; }
    std::string integer(int64_t value) { return std::to_string(value); }
    std::string unsignedInteger(uint64_t value) { return std::to_string(value); }
    std::string real(double value) {
        // NaN and the infinities get their words here, so numberText is handed finite values.
        if (std::isnan(value))
            return "nan";
        if (std::isinf(value))
            return value > 0 ? "inf" : "-inf";
        return numberText(value);
    }
    std::string string(const std::string& text) { return stringText(text); }
    std::string date(double seconds) { return quotedText(dateText(seconds)); }
    std::string data(const std::string& bytes) { return dataText(bytes); }
    std::string array(const NSArray& array) { return describeArray(array, level); }
    std::string dictionary(const NSDictionary& dictionary) {
        return describeDictionary(dictionary, level);
    }
    std::string other(const NSObject& value) { return quotedText("(a " + value.className() + ")"); }
};

std::string describe(const NSObject& value, std::size_t level) {
    return platform::PropertyList::visit(value, Description{level});
}

} // namespace

std::string describeDefaults(const NSObject& value) {
    // The static_cast below has no check of its own and relies on this test of the kind. Strings
    // inside a container do not pass here and are quoted where needed.
    if (platform::PropertyList::valueKind(value) == platform::PropertyList::ValueKind::String)
        return static_cast<const NSString&>(value).UTF8String();
    return describe(value, 0);
}

} // namespace sim
