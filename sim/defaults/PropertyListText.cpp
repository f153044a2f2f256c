/*
 * Renders a property list as indented, typed text by recursion: describePropertyList starts
 * describe, which hands the value to the property-list visitor with a Description, and that calls
 * describe again for each element of an array or dictionary. All of them append to one output
 * string. A value starts where its caller left off and ends without a newline; whoever asked for
 * it adds one.
 */
#include <defaults/PropertyListText.h>

#include <support/JSONText.h>

#include <script/NumberWord.h>

#include <Foundation/ISO8601.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyListVisitor.h>

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sim {
namespace {

// The shortest text that reads back as the same double, with a point where it has none.
std::string realText(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    std::string shortest = numberText(value);
    // A whole number gets ".0" so that it can't be read as an integer: 5 becomes 5.0. Text with an
    // exponent is left alone, since a suffix there would spoil the number.
    if (shortest.find_first_of(".en") == std::string::npos)
        shortest += ".0";
    return shortest;
}

} // namespace

std::string dateText(double seconds) {
    auto whole = platform::ISO8601::format(seconds);
    if (!whole)
        return "(a date " + realText(seconds) + " s from 2001-01-01, outside the years 1 to 9999)";
    // Takes the day and the time out of the ISO 8601 form, leaving the T at index 10 and the
    // closing Z behind.
    std::string text = whole->substr(0, 10) + " " + whole->substr(11, 8);
    // Taking the floor, not truncating, keeps the fraction positive before 2001 too: -0.25 gives
    // -0.25 - (-1) = 0.75.
    double fraction = seconds - std::floor(seconds);
    if (fraction > 0) {
        // Fixed notation writes out every leading zero, over 300 of them for the tiniest doubles,
        // hence the large buffer.
        char digits[400];
        auto end =
            std::to_chars(digits, digits + sizeof digits, fraction, std::chars_format::fixed);
        // Skips the zero before the point, so 0.5 adds ".5" straight after the seconds.
        text += std::string(digits + 1, end.ptr);
    }
    return text + " +0000";
}

std::string dataText(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are taken as unsigned because a negative char would index before the table. 0x89
    // gives digits[8] and digits[9].
    for (unsigned char byte : bytes)
        hex += {digits[byte >> 4], digits[byte & 15]};
    return "{length = " + std::to_string(bytes.size()) + ", bytes = 0x" + hex + "}";
}

namespace {

std::string quoted(const std::string& text) {
    return jsonText(text);
}

void describe(const NSObject& value, const std::string& indent, std::string& out);

// Appends a value as plist print shows it, its nested lines one step in from `indent`.
struct Description {
    const std::string& indent;
    std::string& out;

    void boolean(bool value) { out += value ? "true" : "false"; }
    void integer(int64_t value) { out += std::to_string(value); }
    void unsignedInteger(uint64_t value) { out += std::to_string(value); }
    void real(double value) { out += realText(value); }
    void string(const std::string& text) { out += quoted(text); }
    void date(double seconds) { out += dateText(seconds); }
    void data(const std::string& bytes) { out += dataText(bytes); }
    void array(const NSArray& array) {
        if (array.count() == 0) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < array.count(); ++i) {
            out += indent + "  " + std::to_string(i) + " => ";
            // The longer indent is a temporary that the nested Description only refers to; it
            // lives until this call returns.
            describe(*array.objectAtIndex(i), indent + "  ", out);
            out += "\n";
        }
        // The bracket closes at the container's own indent, one step left of its elements.
        out += indent + "]";
    }
    void dictionary(const NSDictionary& dictionary) {
        if (dictionary.count() == 0) {
            out += "{}";
            return;
        }
        out += "{\n";
        for (const auto& [key, entry] : dictionary.entries()) {
            out += indent + "  " + quoted(key) + " => ";
            describe(*entry, indent + "  ", out);
            out += "\n";
        }
        out += indent + "}";
    }
    void other(const NSObject& value) { out += "(a " + value.className() + ")"; }
};

void describe(const NSObject& value, const std::string& indent, std::string& out) {
    platform::PropertyList::visit(value, Description{indent, out});
}

} // namespace

std::string describePropertyList(const NSObject& value) {
    std::string text;
    describe(value, "", text);
    return text + "\n";
}

} // namespace sim
