#include <defaults/PropertyListJSON.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSSet.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

struct JSONCase {
    id value;
    std::string shown; // the JSON text the state holds
};

// Every kind as the state shows it: booleans apart from integers, both integer ranges whole, a
// single-precision real widened as its own shortest form, numbers that are not finite as words,
// dates by their seconds since 2001 and data by its length, and null for what no list holds.
TEST(PropertyListJSONTest, ShowsEveryKindAsTheStateDoes) {
    const double inf = std::numeric_limits<double>::infinity();
    const NSDictionary::Storage entries = {
        {"b", NSNumber::numberWithBool(false)},
        {"a", std::make_shared<NSArray>(
                  std::vector<id>{NSNumber::numberWithInt(1), std::make_shared<NSDictionary>()})}};
    const JSONCase cases[] = {
        {NSNumber::numberWithBool(true), "true"},
        {NSNumber::numberWithLongLong(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {NSNumber::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max()),
         "18446744073709551615"},
        {NSNumber::numberWithDouble(5), "5.0"},
        {NSNumber::numberWithFloat(0.55f), "0.55"},
        {NSNumber::numberWithDouble(0.1), "0.1"},
        {NSNumber::numberWithDouble(inf), "\"inf\""},
        {NSNumber::numberWithDouble(-inf), "\"-inf\""},
        {NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN()), "\"nan\""},
        {NSString::stringWithString("caf\xC3\xA9 \"x\""), "\"caf\xC3\xA9 \\\"x\\\"\""},
        {NSDate::dateWithTimeIntervalSinceReferenceDate(-1.5), "{\"date\":-1.5}"},
        {std::make_shared<NSData>(std::string("\0\1\2", 3)), "{\"data\":3}"},
        {std::make_shared<NSArray>(), "[]"},
        {std::make_shared<NSDictionary>(), "{}"},
        {std::make_shared<NSDictionary>(entries), "{\"a\":[1,{}],\"b\":false}"},
        {NSSet::setWithObject(NSNumber::numberWithInt(1)), "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(sim::propertyListToJSON(*c.value).dump(), c.shown);
    }
}

} // namespace
