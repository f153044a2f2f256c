#pragma once

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSObject.h>
#include <Foundation/NSString.h>

namespace platform::PropertyList {

// The kinds of value a list holds; Other for an object that no list can hold.
enum class ValueKind { Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Other };
ValueKind valueKind(const NSObject& object);

// The one walk over a property-list value that every writer and printer of one takes: calls the
// visitor's member for the value's kind, with the value as that kind holds it, and returns what
// that member returns (every member returns the same type). The members:
//   boolean(bool), integer(int64_t), unsignedInteger(uint64_t) for a number made unsigned,
//   real(double), string(const std::string& utf8), date(double secondsSince2001),
//   data(const std::string& bytes), array(const NSArray&), dictionary(const NSDictionary&),
//   other(const NSObject&) for an object no list holds.
// A container's members visit its values themselves, so that each printer decides what stands
// between them and how deep it goes.
template <typename Visitor> auto visit(const NSObject& value, Visitor&& visitor) {
    switch (valueKind(value)) {
    case ValueKind::Boolean:
        return visitor.boolean(value.boolValue());
    case ValueKind::Integer: {
        const auto& number = static_cast<const NSNumber&>(value);
        if (number.kind() == NSNumber::Kind::Unsigned)
            return visitor.unsignedInteger(number.unsignedLongLongValue());
        return visitor.integer(number.longLongValue());
    }
    case ValueKind::Real:
        return visitor.real(value.doubleValue());
    case ValueKind::String:
        return visitor.string(static_cast<const NSString&>(value).UTF8String());
    case ValueKind::Data:
        return visitor.data(static_cast<const NSData&>(value).bytes());
    case ValueKind::Date:
        return visitor.date(static_cast<const NSDate&>(value).timeIntervalSinceReferenceDate());
    case ValueKind::Array:
        return visitor.array(static_cast<const NSArray&>(value));
    case ValueKind::Dictionary:
        return visitor.dictionary(static_cast<const NSDictionary&>(value));
    case ValueKind::Other:
        break;
    }
    return visitor.other(value);
}

} // namespace platform::PropertyList
