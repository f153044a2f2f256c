/*
 * Checks how sim::parseTypedValue turns a type flag and a text into a property list object, and
 * which error it gives where it refuses. Accepted scalars are compared twice, once as the JSON
 * that propertyListToJSON makes of them and once by the class and number kind of the object. Dates
 * and data are checked on the objects themselves. The refusals compare the whole message, so a
 * change of wording in the parser must be made here too.
 */
#include "support/ErrorText.h"
#include <defaults/PropertyListJSON.h>

#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

namespace {

struct TypedCase {
    const char* type;
    const char* text;
    nlohmann::json shown; // the value as the state shows it
    // Empty for a text value, which must then come back as an NSString and not as a number.
    std::optional<NSNumber::Kind> kind;
};

// The two 64-bit rows guard against a narrower type on the way: 4294967298 is 2 to the power 32
// plus 2 and would come out as 2 from 32 bits, and 9223372036854775807 is the largest signed
// 64-bit value.
TEST(TypedValueTest, TakesValuesAsTheDefaultsToolDoes) {
    using Kind = NSNumber::Kind;
    const TypedCase cases[] = {
        {"-bool", "true", true, Kind::Boolean},
        {"-bool", "YES", true, Kind::Boolean},
        {"-bool", "yes", true, Kind::Boolean},
        {"-bool", "1", true, Kind::Boolean},
        {"-bool", "false", false, Kind::Boolean},
        {"-bool", "NO", false, Kind::Boolean},
        {"-bool", "0", false, Kind::Boolean},
        {"-bool", "TRUE", true, Kind::Boolean},
        {"-boolean", "No", false, Kind::Boolean},
        {"-int", "42", 42, Kind::Integer},
        {"-int", "-7", -7, Kind::Integer},
        {"-int", "4294967298", 4294967298LL, Kind::Integer},
        {"-int", "9223372036854775807", 9223372036854775807LL, Kind::Integer},
        {"-integer", "-3", -3, Kind::Integer},
        // A whole number given as a real stays a real, as "dismissTime" is one.
        {"-float", "5", 5.0, Kind::Real},
        {"-float", "0.05", 0.05, Kind::Real},
        {"-float", "-0.1", -0.1, Kind::Real},
        {"-float", "1e-3", 0.001, Kind::Real},
        {"-real", "2", 2.0, Kind::Real},
        // Numbers that are not finite show as strings no finite number shows as.
        {"-float", "inf", "inf", Kind::Real},
        {"-float", "-inf", "-inf", Kind::Real},
        {"-float", "nan", "nan", Kind::Real},
        {"-string", "Brightness Up", "Brightness Up", std::nullopt},
        {"-string", "", "", std::nullopt},
        {"-string", "42", "42", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        auto typed = sim::parseTypedValue(c.type, c.text);
        ASSERT_TRUE(typed) << typed.error();
        ASSERT_NE(*typed, nullptr);
        EXPECT_EQ(sim::propertyListToJSON(**typed), c.shown);
        auto number = objc_cast<NSNumber>(*typed);
        // The JSON comparison takes 5 and 5.0 as equal, so only the kind tells a real from an
        // integer here.
        if (c.kind) {
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->kind(), *c.kind);
        } else {
            EXPECT_NE(objc_cast<NSString>(*typed), nullptr);
        }
    }
}

struct BadCase {
    const char* type;
    const char* text;
    std::string error;
};

// The refusal quotes the text exactly as it was given, so each bad date builds its own expected
// message.
std::string kNoDate(const std::string& text) {
    return "-date takes a UTC moment such as 2024-05-01T12:00:00Z or \"2024-05-01 12:00:00 "
           "+0000\", not '" +
           text + "'";
}

// Dates and data, which the state shows only in outline, are checked as objects.
TEST(TypedValueTest, TakesDatesAndData) {
    for (const char* text : {"2024-05-01T12:00:00Z", "2024-05-01 12:00:00 +0000"}) {
        SCOPED_TRACE(text);
        auto date = objc_cast<NSDate>(sim::parseTypedValue("-date", text).value());
        ASSERT_NE(date, nullptr);
        // The reference date is the start of 2001 in UTC. From there to 1 May 2024 are 8521 days,
        // or 736214400 seconds, and noon adds 43200. Both spellings must give this same moment.
        EXPECT_EQ(date->timeIntervalSinceReferenceDate(), 736257600.0);
    }
    auto data = objc_cast<NSData>(sim::parseTypedValue("-data", "00ff0A").value());
    ASSERT_NE(data, nullptr);
    // The length is passed because the first byte is zero and would otherwise end the literal at
    // once. The mixed case of the text also shows that hexadecimal digits are taken in either
    // case.
    EXPECT_EQ(data->bytes(), std::string("\x00\xff\x0a", 3));
    // Empty text is a valid value of no bytes for -data, while -bool, -int and -float refuse it.
    auto empty = objc_cast<NSData>(sim::parseTypedValue("-data", "").value());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->length(), 0u);
}

TEST(TypedValueTest, RefusesWhatItDoesNotTake) {
    // Several rows sit just past an edge: 9223372036854775808 is one more than 64 signed bits
    // hold, 0a1 has an odd number of digits, the month 13 does not exist, and an offset of +0100
    // is refused because the moment must be in UTC. The last two rows have an unknown flag and one
    // without its dash.
    const BadCase cases[] = {
        {"-bool", "truee", "-bool takes true or false, not 'truee'"},
        {"-boolean", "onn", "-boolean takes true or false, not 'onn'"},
        {"-bool", "2", "-bool takes true or false, not '2'"},
        {"-bool", "", "-bool takes true or false, not ''"},
        {"-int", "1.5", "-int takes a whole number within 64 bits, not '1.5'"},
        {"-int", "9223372036854775808",
         "-int takes a whole number within 64 bits, not '9223372036854775808'"},
        {"-int", " 1", "-int takes a whole number within 64 bits, not ' 1'"},
        {"-int", "0x10", "-int takes a whole number within 64 bits, not '0x10'"},
        {"-int", "", "-int takes a whole number within 64 bits, not ''"},
        {"-float", "abc", "-float takes a number, not 'abc'"},
        {"-float", "0.5x", "-float takes a number, not '0.5x'"},
        {"-float", "", "-float takes a number, not ''"},
        {"-real", "1,5", "-real takes a number, not '1,5'"},
        {"-data", "0a1", "-data takes bytes in hexadecimal such as 0a1b, not '0a1'"},
        {"-data", "0g", "-data takes bytes in hexadecimal such as 0a1b, not '0g'"},
        {"-date", "2024-05-01", kNoDate("2024-05-01")},
        {"-date", "2024-13-01T00:00:00Z", kNoDate("2024-13-01T00:00:00Z")},
        {"-date", "2024-05-01 12:00:00 +0100", kNoDate("2024-05-01 12:00:00 +0100")},
        {"-array", "a", "the type is -string, -int, -float, -bool, -date or -data, not '-array'"},
        {"bool", "true", "the type is -string, -int, -float, -bool, -date or -data, not 'bool'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        auto typed = sim::parseTypedValue(c.type, c.text);
        EXPECT_FALSE(typed);
        EXPECT_EQ(support::errorOf(typed), c.error);
    }
}

} // namespace
