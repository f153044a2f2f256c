/*
 * Converts property list values to JSON for display, and typed words into property list values. On
 * the way out, propertyListToJSON has the visitor call the StateJSON method for the value's kind;
 * containers call it again for each entry, and reals pass through stateNumber. On the way in,
 * parseTypedValue picks a parser by the type flag and returns either a new object or an error
 * quoting the text. The two directions share no state.
 */
#include <defaults/PropertyListJSON.h>

#include <script/NumberWord.h>
#include <script/YesNo.h>

#include <Foundation/ISO8601.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyListVisitor.h>

#include <charconv>
#include <cmath>
#include <cstdint>

namespace sim {
namespace {

// A value as the state shows it: a date as its seconds since 2001, data as its length.
struct StateJSON {
    nlohmann::json boolean(bool value) { return value; }
    nlohmann::json integer(int64_t value) { return value; }
    nlohmann::json unsignedInteger(uint64_t value) { return value; }
    nlohmann::json real(double value) { return stateNumber(value); }
    nlohmann::json string(const std::string& text) { return text; }
    // The nested braces make a JSON object, {"date": seconds}, which keeps a date apart from a
    // plain real.
    nlohmann::json date(double seconds) { return {{"date", seconds}}; }
    nlohmann::json data(const std::string& bytes) { return {{"data", bytes.size()}}; }
    nlohmann::json array(const NSArray& array) {
        // Made an array explicitly because a default JSON value is null, which an empty list would
        // otherwise show as. The dictionary below starts as an object for the same reason.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& entry : array.objects())
            list.push_back(propertyListToJSON(*entry));
        return list;
    }
    nlohmann::json dictionary(const NSDictionary& dictionary) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, entry] : dictionary.entries())
            object[key] = propertyListToJSON(*entry);
        return object;
    }
    nlohmann::json other(const NSObject&) { return nullptr; }
};

constexpr const char* kTypeFlags = "-string, -int, -float, -bool, -date or -data";

// A moment written as XML lists write it, or as plist print shows it.
std::optional<double> parseDate(const std::string& text) {
    // The length is tested first, so index 10 exists. "2024-05-01 12:00:00 +0000" has 25
    // characters and is rebuilt as 2024-05-01T12:00:00Z; other text goes to the parser unchanged.
    const bool shown = text.size() == 25 && text[10] == ' ' && text.ends_with(" +0000");
    return platform::ISO8601::parse(shown ? text.substr(0, 10) + "T" + text.substr(11, 8) + "Z"
                                          : text);
}

std::optional<std::string> parseHex(const std::string& text) {
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    // An odd length is refused before the loop, which reads two digits at a time. Empty text
    // passes and gives no bytes.
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The first digit fills the high four bits: 0a1b becomes the bytes 10 and 27.
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

} // namespace

nlohmann::json stateNumber(double value) {
    // JSON has no number for NaN or the infinities, so they are shown as strings.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    float narrowed = static_cast<float>(value);
    // A double that a float holds exactly may have come from one, and is shown with the float's
    // shortest digits: 0.55 stored as a float widens to 0.550000011920929, prints as 0.55 and is
    // read back as the double 0.55. A value that narrowing changes is returned with its full
    // precision.
    if (static_cast<double>(narrowed) != value)
        return value;
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, narrowed).ptr;
    double shortest = 0;
    std::from_chars(text, end, shortest);
    return shortest;
}

nlohmann::json propertyListToJSON(const NSObject& value) {
    return platform::PropertyList::visit(value, StateJSON{});
}

platform::ErrorOr<id> parseTypedValue(const std::string& type, const std::string& text) {
    if (type == "-bool" || type == "-boolean") {
        if (auto flag = parseYesNo(text))
            return id(NSNumber::numberWithBool(*flag));
        return platform::Error{type + " takes true or false, not '" + text + "'"};
    }
    if (type == "-int" || type == "-integer") {
        // Text outside the signed 64-bit range gets the same error as text that is no number.
        if (auto whole = parseDecimal<int64_t>(text))
            return id(NSNumber::numberWithLongLong(*whole));
        return platform::Error{type + " takes a whole number within 64 bits, not '" + text + "'"};
    }
    if (type == "-float" || type == "-real") {
        if (auto real = parseDecimal<double>(text))
            return id(NSNumber::numberWithDouble(*real));
        return platform::Error{type + " takes a number, not '" + text + "'"};
    }
    // Takes any text, so this is the one type that cannot fail.
    if (type == "-string")
        return id(NSString::stringWithString(text));
    if (type == "-date") {
        if (auto seconds = parseDate(text))
            return id(NSDate::dateWithTimeIntervalSinceReferenceDate(*seconds));
        return platform::Error{"-date takes a UTC moment such as 2024-05-01T12:00:00Z or "
                               "\"2024-05-01 12:00:00 +0000\", not '" +
                               text + "'"};
    }
    if (type == "-data") {
        if (auto bytes = parseHex(text))
            return id(std::make_shared<NSData>(std::move(*bytes)));
        return platform::Error{"-data takes bytes in hexadecimal such as 0a1b, not '" + text + "'"};
    }
    return platform::Error{"the type is " + std::string(kTypeFlags) + ", not '" + type + "'"};
}

// Must list the same spellings as the branches of parseTypedValue. A flag missing here is not
// recognised as a type by callers that ask first, and parseElement would store it as a string; one
// listed here alone ends in the error for an unknown type.
bool isTypeFlag(const std::string& word) {
    for (const char* flag :
         {"-string", "-int", "-integer", "-float", "-real", "-bool", "-boolean", "-date", "-data"})
        if (word == flag)
            return true;
    return false;
}

} // namespace sim
