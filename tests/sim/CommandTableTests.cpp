/*
 * Checks the text side of the command interface: parsing a number word under a rule, looking a
 * command up by name, building its usage line, listing the help and wrapping text. The number
 * cases run through one table and compare both halves of the result, the value and the error text.
 * The command tests go from a lookup to the usage line or the help built for that command. Line
 * width is held to 100 columns for the help and for wrapped text alike.
 */
#include "CommandTable.h"
#include "NumberWord.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// An accepted word has a value and an empty error; a refused one has no value and the full
// message. The loop below compares both fields for every row.
struct NumberCase {
    const char* text;
    sim::NumberRule rule;
    std::optional<double> value;
    const char* error;
};

TEST(NumberWordTest, OneReaderTakesFiniteDecimalsAndNamesWhatIsWrong) {
    const sim::NumberRule any;
    const sim::NumberRule notNegative{.low = 0};
    // By the messages below, this rule takes whole numbers from 1 to 6: 4 passes, 7 is out of
    // range and 2.5 lies in range but is not whole.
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
        // error() is read only when parsing failed; a success stands as an empty string, so an
        // accepted word must pair with "" in the table.
        EXPECT_EQ(number ? std::string() : number.error(), c.error);
    }
}

TEST(CommandTableTest, AUsageErrorNamesTheFormsOfTheVerbGiven) {
    // The lookup gives a pointer that is null for an unknown name, as the last check of this test
    // shows, so the name dereferenced here must be in the table.
    const auto& defaults = *sim::findCommand("defaults");
    EXPECT_EQ(sim::usageLine(defaults, {"defaults", "read"}), "defaults read DOMAIN [KEY]");
    // The second word alone picks the form: the surplus words d, k and x do not change which line
    // is given. Touch with no second word, or an unknown one, gets its forms joined by a bar.
    EXPECT_EQ(sim::usageLine(defaults, {"defaults", "delete", "d", "k", "x"}),
              "defaults delete DOMAIN [KEY]");
    const auto& touch = *sim::findCommand("touch");
    EXPECT_EQ(sim::usageLine(touch, {"touch"}),
              "touch down X Y | touch move X Y | touch up | touch cancel");
    EXPECT_EQ(sim::usageLine(touch, {"touch", "sideways"}),
              "touch down X Y | touch move X Y | touch up | touch cancel");
    EXPECT_EQ(sim::findCommand("frobnicate"), nullptr);
}

// The vocabulary halvio promises its scripts, written out here rather than read from the table,
// so that a command that drops out of the table or out of help is missed.
TEST(CommandTableTest, HelpListsThePromisedVocabularyWithinOneHundredColumns) {
    const std::string help = sim::commandsHelp();
    for (const char* name :
         {"device", "boot",   "respring",   "activator", "touch", "wait", "front",  "lock",
          "unlock", "orient", "brightness", "defaults",  "plist", "file", "switch", "settings",
          "sheet",  "state",  "expect",     "trace",     "say",   "help"}) {
        SCOPED_TRACE(name);
        const sim::Command* command = sim::findCommand(name);
        // This stops the test at a missing name, because the pointer is dereferenced next.
        ASSERT_NE(command, nullptr);
        EXPECT_FALSE(command->summary.empty());
        // The line break and two spaces tie the name to the start of a help entry, so a mention
        // inside another command's summary does not count.
        EXPECT_NE(help.find("\n  " + std::string(name)), std::string::npos);
    }
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
}

TEST(CommandTableTest, WrappingKeepsEveryWordAndBreaksBetweenWords) {
    std::string text;
    // Ten words of 5 letters and fifty of 6, each with a space, make 410 characters, so the text
    // cannot fit one line and wrapping has to break it.
    for (int i = 0; i < 60; ++i)
        text += "word" + std::to_string(i) + " ";
    auto wrapped = sim::wrapText(text, 6);
    std::istringstream lines(wrapped), words(wrapped);
    int count = 0;
    // The count rises after the comparison, so the word at position 12 must be word12; a lost,
    // split or reordered word shows up here.
    for (std::string word; words >> word; ++count)
        EXPECT_EQ(word, "word" + std::to_string(count));
    EXPECT_EQ(count, 60);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 100u);
        // Six spaces followed directly by a word prove both the exact indent and that no line
        // starts in the middle of a word.
        EXPECT_TRUE(line.starts_with("      word")) << line;
    }
}

} // namespace
