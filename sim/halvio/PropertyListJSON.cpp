/*
 * Turns property-list objects into JSON for showing, and typed command text into property-list
 * objects. The first way tests the object against one class after another and recurses into
 * dictionaries and arrays, with reals passing through stateNumber. The other way picks a parser by
 * the type word and returns an error text beside a null value instead of throwing.
 */
#include "PropertyListJSON.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <charconv>
#include <cmath>

namespace sim {
namespace {

nlohmann::json numberToJSON(const NSNumber& number) {
    switch (number.kind()) {
    case NSNumber::Kind::Boolean:
        return number.boolValue();
    case NSNumber::Kind::Integer:
        return number.longLongValue();
    case NSNumber::Kind::Unsigned:
        return number.unsignedLongLongValue();
    case NSNumber::Kind::Real:
        break;
    }
    return stateNumber(number.doubleValue());
}

// Takes the whole text or nothing: "12x" fails because from_chars stops at the x, and empty text,
// a leading space, a plus sign or a value out of range fail too.
template <typename Number> std::optional<Number> parseWhole(const std::string& text) {
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

nlohmann::json stateNumber(double value) {
    // JSON has no NaN or infinity, and nlohmann would write them as null.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    // A value that comes back from float unchanged was single precision to begin with. 0.1 does
    // not, so it is returned as it is.
    float narrowed = static_cast<float>(value);
    if (static_cast<double>(narrowed) != value)
        return value;
    char text[32];
    // Writes the fewest digits that identify the float, then reads them as a double: 0.55f widened
    // is 0.550000011920929, its text is 0.55, and the double nearest 0.55 is returned. to_chars
    // adds no terminator, so the end pointer marks the length.
    auto end = std::to_chars(text, text + sizeof text, narrowed).ptr;
    double shortest = 0;
    std::from_chars(text, end, shortest);
    return shortest;
}

nlohmann::json propertyListToJSON(const NSObject& value) {
    if (auto* number = dynamic_cast<const NSNumber*>(&value))
        return numberToJSON(*number);
    if (auto* string = dynamic_cast<const NSString*>(&value))
        return string->UTF8String();
    if (auto* dictionary = dynamic_cast<const NSDictionary*>(&value)) {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, entry] : dictionary->entries())
            object[key] = propertyListToJSON(*entry);
        return object;
    }
    if (auto* array = dynamic_cast<const NSArray*>(&value)) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& entry : array->objects())
            list.push_back(propertyListToJSON(*entry));
        return list;
    }
    if (auto* date = dynamic_cast<const NSDate*>(&value))
        return {{"date", date->timeIntervalSinceReferenceDate()}};
    // Only the length is shown, not the bytes.
    if (auto* data = dynamic_cast<const NSData*>(&value))
        return {{"data", data->length()}};
    return nullptr;
}

TypedValue parseTypedValue(const std::string& type, const std::string& text) {
    if (type == "-bool") {
        if (text == "true" || text == "yes" || text == "YES" || text == "1")
            return {NSNumber::numberWithBool(true), {}};
        if (text == "false" || text == "no" || text == "NO" || text == "0")
            return {NSNumber::numberWithBool(false), {}};
        return {nullptr, "-bool takes true or false, not '" + text + "'"};
    }
    if (type == "-int") {
        // 9223372036854775808 is one past the largest int64_t, so it gets the error text and is
        // not wrapped.
        if (auto whole = parseWhole<int64_t>(text))
            return {NSNumber::numberWithLongLong(*whole), {}};
        return {nullptr, "-int takes a whole number within 64 bits, not '" + text + "'"};
    }
    if (type == "-float") {
        if (auto real = parseWhole<double>(text))
            return {NSNumber::numberWithDouble(*real), {}};
        return {nullptr, "-float takes a number, not '" + text + "'"};
    }
    if (type == "-string")
        return {NSString::stringWithString(text), {}};
    return {nullptr, "the type is -bool, -int, -float or -string, not '" + type + "'"};
}

} // namespace sim
