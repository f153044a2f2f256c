/*
 * Checks the text form that shows a property list with its types. One table describes single
 * values, and a second test describes a nested dictionary whose layout is compared character for
 * character. Unlike a form meant for reading alone, this one must keep kinds apart: booleans are
 * words, reals have a point or an exponent, and strings are quoted. Values that no list can hold
 * still get a text and not a failure.
 */
#include <defaults/PropertyListText.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The shown text leaves out the final line break, which the loop adds.
struct TextCase {
    id value;
    std::string shown;
};

// The seconds count from the start of 2001 in UTC, and may be negative or have a fraction.
id date(double seconds) {
    return NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
}

TEST(PropertyListTextTest, ShowsEveryValueWithItsType) {
    const double inf = std::numeric_limits<double>::infinity();
    // The smallest 64-bit integer is written as a subtraction, because its digits without the sign
    // do not fit a signed 64-bit literal. Half a second before the start of 2001 must fall on the
    // last day of 2000, at 23:59:59.5, and not be cut towards zero. The data with six bytes gives
    // its length outright, since a string read up to its first zero byte would end after four.
    const TextCase cases[] = {
        {NSNumber::numberWithBool(true), "true"},
        {NSNumber::numberWithBool(false), "false"},
        {NSNumber::numberWithInt(0), "0"},
        {NSNumber::numberWithLongLong(-9223372036854775807LL - 1), "-9223372036854775808"},
        {NSNumber::numberWithUnsignedLongLong(18446744073709551615ULL), "18446744073709551615"},
        // Reals with a point, and with every digit they hold: a single-precision level widened
        // shows what it is, not what it was meant to be.
        {NSNumber::numberWithDouble(5), "5.0"},
        {NSNumber::numberWithDouble(-0.0), "-0.0"},
        {NSNumber::numberWithDouble(0.1), "0.1"},
        {NSNumber::numberWithFloat(0.55f), "0.550000011920929"},
        {NSNumber::numberWithDouble(1.0 / 3), "0.3333333333333333"},
        {NSNumber::numberWithDouble(1e300), "1e+300"},
        {NSNumber::numberWithDouble(inf), "inf"},
        {NSNumber::numberWithDouble(-inf), "-inf"},
        {NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {NSString::stringWithString("Halvio \"Pro\"\n"), "\"Halvio \\\"Pro\\\"\\n\""},
        {NSString::stringWithString("é"), "\"é\""},
        {date(0), "2001-01-01 00:00:00 +0000"},
        {date(736257600.25), "2024-05-01 12:00:00.25 +0000"},
        {date(-0.5), "2000-12-31 23:59:59.5 +0000"},
        {date(1e300), "(a date 1e+300 s from 2001-01-01, outside the years 1 to 9999)"},
        {std::make_shared<NSData>(std::string("\x89PNG\x00\x0f", 6)),
         "{length = 6, bytes = 0x89504e47000f}"},
        {std::make_shared<NSData>(""), "{length = 0, bytes = 0x}"},
        {std::make_shared<NSArray>(), "[]"},
        {std::make_shared<NSDictionary>(), "{}"},
        {std::make_shared<NSObject>(), "(a NSObject)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // A single value is described as a whole text of its own, so it ends with a line break
        // just as a container does.
        EXPECT_EQ(sim::describePropertyList(*c.value), c.shown + "\n");
    }
}

TEST(PropertyListTextTest, NestsWithTheKeysInOrderAndTheIndices) {
    // The dictionary sits inside an array that itself sits in a dictionary, so the test reaches
    // three levels and both kinds of nesting.
    auto inner = std::make_shared<NSArray>(std::vector<id>{
        NSNumber::numberWithInt(3), std::make_shared<NSDictionary>(NSDictionary::Storage{
                                        {"z", NSNumber::numberWithBool(true)}})});
    // The keys are given out of order and must print sorted, with capitals before small letters:
    // Increment, empty, times.
    NSDictionary list(NSDictionary::Storage{{"times", inner},
                                            {"Increment", NSNumber::numberWithDouble(0.25)},
                                            {"empty", std::make_shared<NSArray>()}});
    // Each level indents by two more spaces, and a closing bracket lines up with the line that
    // opened it. Array elements are labelled by index from 0, dictionary entries by quoted key,
    // and an empty container stays on one line.
    EXPECT_EQ(sim::describePropertyList(list), "{\n"
                                               "  \"Increment\" => 0.25\n"
                                               "  \"empty\" => []\n"
                                               "  \"times\" => [\n"
                                               "    0 => 3\n"
                                               "    1 => {\n"
                                               "      \"z\" => true\n"
                                               "    }\n"
                                               "  ]\n"
                                               "}\n");
}

} // namespace
