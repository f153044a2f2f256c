/*
 * Decides whether two Foundation values are identical, down through nested arrays and
 * dictionaries. sameValue finds the first value's kind by dynamic cast, requires the second to be
 * of that kind, and hands both to that kind's comparison; the container helpers call back into
 * sameValue for what they hold. Nothing is changed or kept between calls.
 */
#include "ExactValue.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <bit>
#include <cstdint>

namespace fuzz {
namespace {

template <typename T> const T* as(const NSObject& object) {
    return dynamic_cast<const T*>(&object);
}

// Unlike ==, this matches a NaN with itself, provided sign and payload agree too.
bool sameBits(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

bool sameNumber(const NSNumber& a, const NSNumber& b) {
    using Kind = NSNumber::Kind;
    // Real and Boolean must each be on both sides or neither: true against the integer 1 stops
    // here, since only one is Boolean.
    if ((a.kind() == Kind::Real) != (b.kind() == Kind::Real) ||
        (a.kind() == Kind::Boolean) != (b.kind() == Kind::Boolean))
        return false;
    // A whole number may come back as either integer kind; its value must be the same.
    return a.kind() == Kind::Real ? sameBits(a.doubleValue(), b.doubleValue()) : a.isEqual(b);
}

bool sameArray(const NSArray& a, const NSArray& b) {
    if (a.count() != b.count())
        return false;
    for (std::size_t i = 0; i < a.count(); ++i) {
        const id& x = a.objectAtIndex(i);
        const id& y = b.objectAtIndex(i);
        // Two null elements match and a lone null does not; neither is dereferenced.
        if (!x || !y ? x != y : !sameValue(*x, *y))
            return false;
    }
    return true;
}

bool sameDictionary(const NSDictionary& a, const NSDictionary& b) {
    if (a.count() != b.count())
        return false;
    // With equal counts and unique keys, looking up a's keys in b is enough.
    for (const auto& [key, value] : a.entries()) {
        const id other = b.objectForKey(key);
        if (!value || !other ? value != other : !sameValue(*value, *other))
            return false;
    }
    return true;
}

} // namespace

bool sameValue(const NSObject& a, const NSObject& b) {
    if (auto x = as<NSNumber>(a))
        return as<NSNumber>(b) && sameNumber(*x, *as<NSNumber>(b));
    if (auto x = as<NSString>(a))
        return as<NSString>(b) && x->UTF8String() == as<NSString>(b)->UTF8String();
    if (auto x = as<NSData>(a))
        return as<NSData>(b) && x->bytes() == as<NSData>(b)->bytes();
    if (auto x = as<NSDate>(a))
        return as<NSDate>(b) && sameBits(x->timeIntervalSinceReferenceDate(),
                                         as<NSDate>(b)->timeIntervalSinceReferenceDate());
    if (auto x = as<NSArray>(a))
        return as<NSArray>(b) && sameArray(*x, *as<NSArray>(b));
    if (auto x = as<NSDictionary>(a))
        return as<NSDictionary>(b) && sameDictionary(*x, *as<NSDictionary>(b));
    // Any other class compares unequal, even an object with itself.
    return false;
}

} // namespace fuzz
