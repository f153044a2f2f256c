/*
 * Checks that a property list value is sorted into one kind and handed to the matching member of a
 * visitor. A table pairs each object with the kind expected from valueKind and the line expected
 * from visit, and one loop makes both calls on the same object. The visitor used here answers each
 * call with text that names the member and the value, so a single string comparison settles both
 * which member was chosen and what it was given.
 */
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSSet.h>
#include <Foundation/NSString.h>
#include <Foundation/NSURL.h>
#include <Foundation/PropertyListVisitor.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

namespace {

using platform::PropertyList::ValueKind;

// Which member a value reached, and with what, as one line.
struct Recorder {
    // std::to_string has no overload for bool, so the value is promoted to int: true reads
    // "boolean 1". Only the prefix tells it from the "integer 1" of a number.
    std::string boolean(bool value) { return "boolean " + std::to_string(value); }
    std::string integer(int64_t value) { return "integer " + std::to_string(value); }
    std::string unsignedInteger(uint64_t value) { return "unsigned " + std::to_string(value); }
    // std::to_string prints a double with six decimals, hence 0.5 as "real 0.500000" in the table.
    std::string real(double value) { return "real " + std::to_string(value); }
    std::string string(const std::string& text) { return "string " + text; }
    std::string date(double seconds) { return "date " + std::to_string(seconds); }
    // Just the size goes into the line, since the bytes may hold a NUL or other unprintable
    // characters.
    std::string data(const std::string& bytes) { return "data " + std::to_string(bytes.size()); }
    std::string array(const NSArray& array) { return "array " + std::to_string(array.count()); }
    std::string dictionary(const NSDictionary& dictionary) {
        return "dictionary " + std::to_string(dictionary.count());
    }
    std::string other(const NSObject& object) { return "other " + object.className(); }
};

struct VisitCase {
    id value;
    ValueKind kind;
    std::string visited;
};

// Each kind reaches its own member with the value as that kind holds it: a boolean is no
// integer, an unsigned number keeps its sign-less value whatever its size, mutable containers
// are containers, and an object no list holds is told apart rather than taken for another kind.
TEST(PropertyListVisitorTest, EachKindReachesItsOwnMember) {
    // This value does not fit int64_t. Converted to a signed number it would read -1, so the
    // expected text shows that it arrived unsigned.
    constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();
    auto mutableArray = std::make_shared<NSMutableArray>();
    mutableArray->addObject(NSNumber::numberWithBool(true));
    auto mutableDictionary = NSMutableDictionary::dictionary();
    mutableDictionary->setObjectForKey(NSNumber::numberWithInt(1), "a");
    // Signed and unsigned numbers share ValueKind::Integer and part only at the visitor: 7 made as
    // unsigned long long reads "unsigned 7" although it would fit int64_t. The data case passes
    // its length of 2 because a plain C string would end at the leading NUL and give no bytes.
    const VisitCase cases[] = {
        {NSNumber::numberWithBool(true), ValueKind::Boolean, "boolean 1"},
        {NSNumber::numberWithBool(false), ValueKind::Boolean, "boolean 0"},
        {NSNumber::numberWithInt(1), ValueKind::Integer, "integer 1"},
        {NSNumber::numberWithLongLong(std::numeric_limits<int64_t>::min()), ValueKind::Integer,
         "integer -9223372036854775808"},
        {NSNumber::numberWithUnsignedLongLong(kUInt64Max), ValueKind::Integer,
         "unsigned 18446744073709551615"},
        {NSNumber::numberWithUnsignedLongLong(7), ValueKind::Integer, "unsigned 7"},
        {NSNumber::numberWithDouble(0.5), ValueKind::Real, "real 0.500000"},
        {NSNumber::numberWithFloat(1.0f), ValueKind::Real, "real 1.000000"},
        {NSString::stringWithString("text"), ValueKind::String, "string text"},
        {std::make_shared<NSData>(std::string("\0\1", 2)), ValueKind::Data, "data 2"},
        {NSDate::dateWithTimeIntervalSinceReferenceDate(-1.5), ValueKind::Date, "date -1.500000"},
        {std::make_shared<NSArray>(), ValueKind::Array, "array 0"},
        {mutableArray, ValueKind::Array, "array 1"},
        {std::make_shared<NSDictionary>(), ValueKind::Dictionary, "dictionary 0"},
        {mutableDictionary, ValueKind::Dictionary, "dictionary 1"},
        {std::make_shared<NSObject>(), ValueKind::Other, "other NSObject"},
        {NSSet::setWithObject(NSNumber::numberWithInt(1)), ValueKind::Other, "other NSSet"},
        {NSURL::URLWithString("https://example.com/"), ValueKind::Other, "other NSURL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.visited);
        EXPECT_EQ(platform::PropertyList::valueKind(*c.value), c.kind);
        EXPECT_EQ(platform::PropertyList::visit(*c.value, Recorder{}), c.visited);
    }
}

} // namespace
