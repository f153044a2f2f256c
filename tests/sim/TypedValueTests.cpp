/*
 * Checks the step that turns a type flag and a text into a Foundation value. A success gives an
 * object and an empty error; a refusal gives a null object and the full message. Accepted values
 * are looked at twice, once as the JSON the state would show and once by the kind of number held,
 * because the JSON alone cannot tell every kind apart.
 */
#include "PropertyListJSON.h"

#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

namespace {

// A row with a kind must give a number of that kind; a row without one must give a string.
struct TypedCase {
    const char* type;
    const char* text;
    nlohmann::json shown; // the value as the state shows it
    std::optional<NSNumber::Kind> kind;
};

TEST(TypedValueTest, TakesValuesAsTheDefaultsToolDoes) {
    using Kind = NSNumber::Kind;
    // 4294967298 is 2 more than 2 to the power 32, so it would come out as 2 if it were cut to 32
    // bits. 9223372036854775807 is the largest signed 64-bit integer. The text 42 under -string
    // must stay text.
    const TypedCase cases[] = {
        {"-bool", "true", true, Kind::Boolean},
        {"-bool", "YES", true, Kind::Boolean},
        {"-bool", "yes", true, Kind::Boolean},
        {"-bool", "1", true, Kind::Boolean},
        {"-bool", "false", false, Kind::Boolean},
        {"-bool", "NO", false, Kind::Boolean},
        {"-bool", "0", false, Kind::Boolean},
        {"-int", "42", 42, Kind::Integer},
        {"-int", "-7", -7, Kind::Integer},
        {"-int", "4294967298", 4294967298LL, Kind::Integer},
        {"-int", "9223372036854775807", 9223372036854775807LL, Kind::Integer},
        // A whole number given as a real stays a real, as "dismissTime" is one.
        {"-float", "5", 5.0, Kind::Real},
        {"-float", "0.05", 0.05, Kind::Real},
        {"-float", "-0.1", -0.1, Kind::Real},
        {"-float", "1e-3", 0.001, Kind::Real},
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
        // This stops at a refused value before it is dereferenced, and prints the reason.
        ASSERT_NE(typed.value, nullptr) << typed.error;
        EXPECT_EQ(typed.error, "");
        // JSON numbers compare by value, so 5 and 5.0 count as equal here. That is why the kind is
        // checked separately below.
        EXPECT_EQ(sim::propertyListToJSON(*typed.value), c.shown);
        auto number = objc_cast<NSNumber>(typed.value);
        if (c.kind) {
            // A null cast means the value is no number at all, and kind() must not be reached
            // then.
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->kind(), *c.kind);
        } else {
            EXPECT_NE(objc_cast<NSString>(typed.value), nullptr);
        }
    }
}

// The error is the whole message, with the refused text quoted as it was given.
struct BadCase {
    const char* type;
    const char* text;
    const char* error;
};

TEST(TypedValueTest, RefusesWhatItDoesNotTake) {
    // The accepted spellings are narrow: YES passes in the table above but TRUE does not.
    // 9223372036854775808 is one past the largest signed 64-bit integer and must be refused, not
    // wrapped round or clamped. A leading space, a trailing letter and an empty text are refused
    // too, and a type without its dash is unknown.
    const BadCase cases[] = {
        {"-bool", "TRUE", "-bool takes true or false, not 'TRUE'"},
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
        {"-data", "00", "the type is -bool, -int, -float or -string, not '-data'"},
        {"bool", "true", "the type is -bool, -int, -float or -string, not 'bool'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.text);
        auto typed = sim::parseTypedValue(c.type, c.text);
        // A refusal must leave no object behind, so a caller can tell it by the null value as well
        // as by the text.
        EXPECT_EQ(typed.value, nullptr);
        EXPECT_EQ(typed.error, c.error);
    }
}

} // namespace
