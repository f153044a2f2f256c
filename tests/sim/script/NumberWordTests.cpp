/*
 * Pins how number words are read and how numbers are written back as text. Reading runs a table of
 * words through parseNumberWord, each under a rule, and checks both the value and the exact
 * wording of a refusal; parseDecimal is checked apart, as a typed reader that gives a value or
 * nothing. Writing compares numberText first with literal texts, then with what snprintf prints
 * for the same value and digits. The tests share no state, so they can run in any order.
 */
#include <script/NumberWord.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

namespace {

// A row fills one side only: an accepted word has a value and an empty error, a refused one has no
// value and the whole message.
struct NumberCase {
    const char* text;
    sim::NumberRule rule;
    std::optional<double> value;
    const char* error;
};

TEST(NumberWordTest, OneReaderTakesFiniteDecimalsAndNamesWhatIsWrong) {
    const sim::NumberRule any;
    // The bound is inclusive: "0" passes and "-1" is refused.
    const sim::NumberRule notNegative{.low = 0};
    // Whole numbers from 1 to 6. 2.5 lies inside the range but is not whole, 7 is whole but
    // outside it, and both get the same message.
    const sim::NumberRule orientation{1, 6, true};
    const NumberCase cases[] = {
        {"5", any, 5, ""},
        {"-0.25", any, -0.25, ""},
        {"1e-3", any, 0.001, ""},
        {"0", notNegative, 0, ""},
        {"4", orientation, 4, ""},
        {"+1", notNegative, std::nullopt, "'+1' is no number; write it without the + sign"},
        {"-1", notNegative, std::nullopt, "'-1' is no number of 0 or more"},
        {"2.5", orientation, std::nullopt, "'2.5' is no whole number from 1 to 6"},
        {"7", orientation, std::nullopt, "'7' is no whole number from 1 to 6"},
        {"inf", any, std::nullopt, "'inf' is no finite number"},
        {"nan", any, std::nullopt, "'nan' is no finite number"},
        {"1e999", any, std::nullopt, "'1e999' is no number"},
        {"0x10", any, std::nullopt, "'0x10' is no number"},
        {" 1", any, std::nullopt, "' 1' is no number"},
        {"1s", any, std::nullopt, "'1s' is no number"},
        {"", any, std::nullopt, "'' is no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto number = sim::parseNumberWord(c.text, c.rule);
        // The cast gives both branches a common type, so one comparison covers success and
        // refusal: "7" under orientation compares nullopt with nullopt.
        EXPECT_EQ(number ? std::optional<double>(*number) : std::nullopt, c.value);
        // error() is read only when there is no number; success becomes the empty string that
        // accepted rows hold.
        EXPECT_EQ(number ? std::string() : number.error(), c.error);
    }
}

using sim::NumberForm;
using sim::numberText;

// Each form writes a number as a person reads it and JSON takes it: the shortest text that
// reads back the same, or printf's %.Nf and %.Ng, to the byte, not-a-number and the
// infinities included.
TEST(NumberTextTest, EachFormWritesWhatItNames) {
    const double infinity = std::numeric_limits<double>::infinity();
    // 1.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 1.2.
    // 1234567 has more than six digits before the point, so six significant digits turn to an
    // exponent.
    const struct {
        double value;
        NumberForm form;
        const char* text;
    } cases[] = {
        {0.1, {}, "0.1"},
        {0.30000000000000004, {}, "0.30000000000000004"},
        {-2, {}, "-2"},
        {1e21, {}, "1e+21"},
        {2.5, NumberForm::decimals(1), "2.5"},
        {1.25, NumberForm::decimals(1), "1.2"},
        {0.625, NumberForm::decimals(3), "0.625"},
        {3, NumberForm::decimals(2), "3.00"},
        {1234567, NumberForm::significant(6), "1.23457e+06"},
        {0.5, NumberForm::significant(6), "0.5"},
        {1.0 / 3, NumberForm::significant(9), "0.333333333"},
        {std::nan(""), {}, "nan"},
        {infinity, NumberForm::decimals(1), "inf"},
        {-infinity, NumberForm::significant(6), "-inf"},
    };
    // Texts are compared, not values, so not-a-number can be a row although it equals nothing,
    // itself included.
    for (const auto& one : cases)
        EXPECT_EQ(numberText(one.value, one.form), one.text) << one.text;
}

// The fixed and significant forms are printf's, which the texts they replace were written by.
TEST(NumberTextTest, FixedAndSignificantFormsArePrintfs) {
    // Many of these have no exact binary form, which decides their rounding: at one decimal 0.15
    // is stored just below the tie and gives 0.1, while 0.05 is stored just above and gives 0.1
    // too. -0.0 must keep its minus.
    for (double value :
         {0.0, -0.0, 0.05, 0.15, 1.005, 2.675, 99.95, 123456.789, 1e-7, -3.5e12, 6.02214076e23}) {
        for (int digits : {0, 1, 3, 6, 9}) {
            // Ample room: the longest text, 6.02214076e23 with nine decimals, takes 34 characters.
            // snprintf would cut a longer one short.
            char printed[512];
            std::snprintf(printed, sizeof printed, "%.*f", digits, value);
            EXPECT_EQ(numberText(value, NumberForm::decimals(digits)), printed) << value;
            // %g treats a precision of 0 as 1, so there is no zero-digit significant form to
            // compare.
            if (digits == 0)
                continue;
            std::snprintf(printed, sizeof printed, "%.*g", digits, value);
            EXPECT_EQ(numberText(value, NumberForm::significant(digits)), printed) << value;
        }
    }
}

// A decimal is the whole text: no sign but a minus where the type takes one, no white space,
// nothing the type cannot hold.
TEST(DecimalTest, ReadsOnlyAWholeDecimalTheTypeHolds) {
    EXPECT_EQ(sim::parseDecimal<int>("12"), 12);
    EXPECT_EQ(sim::parseDecimal<int>("-12"), -12);
    EXPECT_EQ(sim::parseDecimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(sim::parseDecimal<double>("1e3"), 1000.0);
    // Infinity is a value here, while parseNumberWord refuses "inf" as not finite.
    EXPECT_EQ(sim::parseDecimal<double>("-inf"), -std::numeric_limits<double>::infinity());
    // Each text is read as two types, since the type decides what fits: -1 is no unsigned rather
    // than a wrapped one, and 4294967296 is one past the largest 32-bit unsigned. Twenty nines
    // overflow both and give nothing, not the nearest limit.
    const struct {
        const char* text;
        std::optional<long long> asLong;
        std::optional<unsigned> asUnsigned;
    } cases[] = {
        {"", std::nullopt, std::nullopt},
        {"+1", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"1 ", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"-1", -1, std::nullopt},
        {"4294967296", 4294967296LL, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"007", 7, 7u},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(sim::parseDecimal<long long>(one.text), one.asLong) << '"' << one.text << '"';
        EXPECT_EQ(sim::parseDecimal<unsigned>(one.text), one.asUnsigned) << '"' << one.text << '"';
    }
}

} // namespace
