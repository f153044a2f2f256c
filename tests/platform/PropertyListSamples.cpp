/*
 * Builds property-list values from plain C++ ones and turns a finished value back into text, so
 * that two values can be compared as strings. The builders hand their argument to a Foundation
 * factory or constructor; describe() deals with a missing value first, then walks the object
 * recursively and appends its lines to one string. Strings, keys and data go through hex(), so a
 * line feed inside them cannot pass for the end of a line.
 */
#include "platform/PropertyListSamples.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

namespace samples {

id boolean(bool value) {
    return NSNumber::numberWithBool(value);
}
id integer(int64_t value) {
    return NSNumber::numberWithLongLong(value);
}
id unsignedInteger(uint64_t value) {
    return NSNumber::numberWithUnsignedLongLong(value);
}
id real(double value) {
    return NSNumber::numberWithDouble(value);
}
id string(std::string value) {
    return NSString::stringWithString(std::move(value));
}
id data(std::string bytes) {
    return std::make_shared<NSData>(std::move(bytes));
}
id date(double seconds) {
    return NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
}
id array(std::vector<id> objects) {
    return std::make_shared<NSArray>(std::move(objects));
}
id dictionary(NSDictionary::Storage entries) {
    return std::make_shared<NSDictionary>(std::move(entries));
}

std::string bytes(std::initializer_list<unsigned> values) {
    std::string out;
    for (const unsigned value : values) {
        out.push_back(static_cast<char>(value));
    }
    return out;
}

std::string hex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Goes through unsigned char because char may be signed: C3 would be negative and index
        // before the table. As it is, C3 gives 'c', then '3'.
        out.push_back(digits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(digits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

// Builds from the inside out: depth 3 wraps the empty array twice. Depth 0 gives one empty array,
// the same as depth 1.
id nestedArrays(std::size_t depth) {
    id value = array({});
    for (std::size_t i = 1; i < depth; ++i) {
        value = array({value});
    }
    return value;
}

namespace {

// Its own walk over the classes, apart from the codec's visitor, so that the tests do not
// check the codec against itself.
void describe(const NSObject& object, std::string& out) {
    if (const auto* number = dynamic_cast<const NSNumber*>(&object)) {
        switch (number->kind()) {
        case NSNumber::Kind::Boolean:
            out += "bool " + std::to_string(number->boolValue()) + "\n";
            return;
        case NSNumber::Kind::Integer:
            out += "integer " + std::to_string(number->longLongValue()) + "\n";
            return;
        case NSNumber::Kind::Unsigned:
            // Same word as for signed integers, since Python has a single int type to compare
            // with.
            out += "integer " + std::to_string(number->unsignedLongLongValue()) + "\n";
            return;
        case NSNumber::Kind::Real:
            // The bits tell -0.0 from 0.0 and let a NaN equal itself; 1.0 prints as
            // 4607182418800017408.
            out += "real " + std::to_string(std::bit_cast<uint64_t>(number->doubleValue())) + "\n";
            return;
        }
    }
    if (const auto* text = dynamic_cast<const NSString*>(&object)) {
        out += "string " + hex(text->UTF8String()) + "\n";
    } else if (const auto* bytes = dynamic_cast<const NSData*>(&object)) {
        out += "data " + hex(bytes->bytes()) + "\n";
    } else if (const auto* moment = dynamic_cast<const NSDate*>(&object)) {
        char seconds[64];
        std::snprintf(seconds, sizeof seconds, "%.3f", moment->timeIntervalSinceReferenceDate());
        out += "date " + std::string(seconds) + "\n";
    } else if (const auto* list = dynamic_cast<const NSArray*>(&object)) {
        // The count keeps nesting unambiguous: [[1]] starts with "array 1", [[], 1] with "array
        // 2".
        out += "array " + std::to_string(list->count()) + "\n";
        for (const id& element : list->objects()) {
            describe(*element, out);
        }
    } else if (const auto* map = dynamic_cast<const NSDictionary*>(&object)) {
        out += "dict " + std::to_string(map->count()) + "\n";
        // Keys come in the order of entries(). The Python script sorts them by UTF-8 bytes, so the
        // texts agree only if this order is the same.
        for (const auto& [key, value] : map->entries()) {
            out += "key " + hex(key) + "\n";
            describe(*value, out);
        }
    } else {
        out += "other\n";
    }
}

} // namespace

std::string describe(const id& object) {
    std::string out;
    // parse() answers nullptr for a malformed list, so this has to come before the dereference.
    if (object == nullptr) {
        return "nothing\n";
    }
    describe(*object, out);
    return out;
}

} // namespace samples
