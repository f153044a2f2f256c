#include <script/NumberWord.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct NumberCase {
    const char* text;
    sim::NumberRule rule;
    std::optional<double> value;
    const char* error;
};

TEST(NumberWordTest, OneReaderTakesFiniteDecimalsAndNamesWhatIsWrong) {
    const sim::NumberRule any;
    const sim::NumberRule notNegative{.low = 0};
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
        EXPECT_EQ(number ? std::optional<double>(*number) : std::nullopt, c.value);
        EXPECT_EQ(number ? std::string() : number.error(), c.error);
    }
}
} // namespace
