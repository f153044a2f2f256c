/*
 * Checks the table of commands: how a command is found by its first word, which of its forms a
 * line fits, and how usage errors and help are worded. findCommand comes first, and the command it
 * gives goes to formFor or usageLine together with all the line's words, the command word
 * included. CommandForm is also tested by itself, built from the text of a form. Many checks
 * compare whole messages, so a form or hint that is reworded has to be changed here too.
 */
#include <runner/CommandTable.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(CommandTableTest, AUsageErrorNamesTheFormsOfTheVerbGiven) {
    // findCommand gives a null pointer for a word it doesn't know, as the last check of this test
    // shows, so dereferencing it here rests on the command being in the table.
    const auto& defaults = *sim::findCommand("defaults");
    EXPECT_EQ(sim::usageLine(defaults, {"defaults", "read"}), "defaults read DOMAIN [KEY]");
    // Five words are too many for this form, yet the verb is enough to name it alone. For touch
    // below, with no verb or an unknown one, all its forms are named.
    EXPECT_EQ(sim::usageLine(defaults, {"defaults", "delete", "d", "k", "x"}),
              "defaults delete DOMAIN [KEY]");
    const auto& touch = *sim::findCommand("touch");
    EXPECT_EQ(sim::usageLine(touch, {"touch"}),
              "touch down X Y | touch move X Y | touch up | touch cancel");
    EXPECT_EQ(sim::usageLine(touch, {"touch", "sideways"}),
              "touch down X Y | touch move X Y | touch up | touch cancel");
    EXPECT_EQ(sim::findCommand("frobnicate"), nullptr);
}

struct LineCase {
    // The whole line, command word first. It must not be empty, since the test looks the command
    // up by its front.
    sim::Words words;
    std::optional<std::string> wrong; // nothing: the line fits; else the detail its error names
};

// The forms are all the table says about the words a line takes: these lines reach, or never
// reach, their command's function on the strength of the forms alone.
TEST(CommandTableTest, TheFormsDecideWhichLinesReachTheirCommand) {
    // An empty detail means that only the number of words is wrong, as in "touch up 1". A word
    // that is wrong at its place is named with the choices there, and a suggestion follows only
    // when one is near: "dwon" brings up "down", but "sideways" brings up nothing.
    const LineCase cases[] = {
        {{"boot"}, std::nullopt},
        {{"boot", "now"}, ""},
        {{"touch", "down", "1", "2"}, std::nullopt},
        {{"touch", "up"}, std::nullopt},
        {{"touch", "up", "1"}, ""},
        {{"touch", "down", "1"}, ""},
        {{"touch", "sideways"}, "'sideways' is not one of down, move, up or cancel"},
        {{"touch", "dwon", "1", "2"},
         "'dwon' is not one of down, move, up or cancel; did you mean 'down'?"},
        {{"switch", "set", "on"}, std::nullopt},
        {{"switch", "set", "maybe"}, "'maybe' is not one of on, off or indeterminate"},
        {{"crash", "springboard"}, std::nullopt},
        {{"crash", "settings"}, "'settings' is not springboard"},
        {{"defaults", "write", "d", "k", "-array", "a", "b", "c"}, std::nullopt},
        {{"defaults", "write", "d", "k"}, ""},
        {{"defaults", "raed", "d"},
         "'raed' is not one of read, write or delete; did you mean "
         "'read'?"},
        {{"expect", "a", "==", "b", "c"}, std::nullopt},
        {{"expect", "a", "=="}, ""},
        {{"say"}, std::nullopt},
        {{"say", "a", "b"}, std::nullopt},
        {{"state"}, std::nullopt},
        {{"state", "a", "b"}, ""},
        {{"settings", "open"}, std::nullopt},
        {{"settings", "open", "prefs:root=X"}, std::nullopt},
        {{"settings", "set", "row"}, ""},
        {{"front", "none"}, std::nullopt},
        {{"front", "com.example.app"}, std::nullopt},
        {{"device", "ios=9.0", "idiom=pad"}, std::nullopt},
        {{"device"}, ""},
        {{"sheet"}, std::nullopt},
        {{"sheet", "chose", "OK"},
         "'chose' is not one of choose or cancel; did you mean "
         "'choose'?"},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& word : c.words)
            line += word + " ";
        SCOPED_TRACE(line);
        const auto* command = sim::findCommand(c.words.front());
        ASSERT_NE(command, nullptr);
        // Stays without a value when the line fits, so the one comparison at the end covers both
        // outcomes and tells a fit from an error with an empty detail.
        std::optional<std::string> wrong;
        if (auto checked = sim::formFor(*command, c.words); !checked) {
            EXPECT_EQ(checked.kind(), sim::ErrorKind::Usage);
            wrong = checked.error();
        }
        EXPECT_EQ(wrong, c.wrong);
    }
}

TEST(CommandTableTest, AFormSaysItsVerbAndWhatMayStandAtEachPlace) {
    const sim::CommandForm form("settings set ROW VALUE");
    EXPECT_EQ(form.verb(), "set");
    // The command word counts as well: settings, set, ROW and VALUE make 4.
    EXPECT_EQ(form.least(), 4u);
    EXPECT_EQ(form.most(), 4u);
    // Places are counted from 0 at the command word, so ROW stands at 2, and 4 is already past the
    // end.
    EXPECT_EQ(form.placeholderAt(2), "ROW");
    EXPECT_EQ(form.placeholderAt(4), std::nullopt);
    const sim::CommandForm choice("switch set on|off|indeterminate");
    EXPECT_EQ(choice.literalsAt(2), (std::vector<std::string>{"on", "off", "indeterminate"}));
    // The second word is a placeholder, so the form has no verb. Being in brackets it adds nothing
    // to the least number of words, and as it repeats it also answers for places far beyond its
    // own.
    const sim::CommandForm repeated("say [TEXT...]");
    EXPECT_EQ(repeated.verb(), std::nullopt);
    EXPECT_EQ(repeated.least(), 1u);
    EXPECT_EQ(repeated.placeholderAt(7), "TEXT");
}

// A near word may lack a letter, as "bot" does, or have two of them swapped, as "wiat" does. With
// nothing near, the question is left out and the pointer to help stays.
TEST(CommandTableTest, AnUnknownCommandNamesTheNearestOnes) {
    EXPECT_EQ(sim::unknownCommand("bot"),
              "unknown command 'bot'; did you mean 'boot'? help lists the commands");
    EXPECT_EQ(sim::unknownCommand("wiat"),
              "unknown command 'wiat'; did you mean 'wait'? help lists the commands");
    EXPECT_EQ(sim::unknownCommand("frobnicate"), "unknown command 'frobnicate'; help lists the "
                                                 "commands");
}

TEST(CommandTableTest, HelpStaysWithinOneHundredColumns) {
    std::istringstream lines(sim::commandsHelp());
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
}

TEST(CommandTableTest, WrappingKeepsEveryWordAndBreaksBetweenWords) {
    // 410 characters in all, so the text has to break several times to keep within 100 columns.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word" + std::to_string(i) + " ";
    auto wrapped = sim::wrapText(text, 6);
    // Two streams over the same text, as reading uses one up: the first keeps the line breaks, the
    // second skips all white space and sees only the words.
    std::istringstream lines(wrapped), words(wrapped);
    int count = 0;
    for (std::string word; words >> word; ++count)
        EXPECT_EQ(word, "word" + std::to_string(count));
    // The loop above checks only the words it finds, so words lost at the end show up here.
    EXPECT_EQ(count, 60);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 100u);
        // The indent of 6 asked for above must stand before the first word of each line, the first
        // line included.
        EXPECT_TRUE(line.starts_with("      word")) << line;
    }
}

} // namespace
