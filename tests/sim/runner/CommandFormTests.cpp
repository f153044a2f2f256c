#include <runner/CommandForm.h>
#include <runner/CommandTable.h>
#include <runner/Commands.h>

#include <gtest/gtest.h>

namespace {

sim::ScriptLine lineOf(const std::string& text) {
    auto line = sim::splitScriptLine(text);
    EXPECT_TRUE(line) << line.error();
    return *line;
}

// A line's words reach the handler by the names its form gives them: a word, one that may be
// left out, a number read by its rule, the word chosen among the form's, and the words of a
// repeating placeholder, also as written.
TEST(CommandFormTest, BindsTheLineToThePlaceholdersByName) {
    const sim::NumberPlaceholders numbers = {{"X", {}}, {"N", {1, 6, true}}};
    {
        const sim::CommandForm form("defaults read DOMAIN [KEY]");
        const auto whole = lineOf("defaults read com.example k");
        auto bound = form.bind(whole, numbers);
        ASSERT_TRUE(bound) << bound.error();
        EXPECT_EQ(bound->word("DOMAIN"), "com.example");
        EXPECT_EQ(bound->optional("KEY"), "k");
        const auto short_ = lineOf("defaults read com.example");
        EXPECT_EQ(form.bind(short_, numbers)->optional("KEY"), std::nullopt);
    }
    {
        const sim::CommandForm form("expect PATH OP VALUE...");
        const auto line = lineOf("expect overlay == \"a b\"  c");
        auto bound = form.bind(line, numbers);
        ASSERT_TRUE(bound);
        EXPECT_EQ(bound->word("OP"), "==");
        EXPECT_EQ(bound->words("VALUE"), (std::vector<std::string>{"a b", "c"}));
        EXPECT_EQ(bound->text("VALUE"), "\"a b\"  c");
    }
    {
        const sim::CommandForm form("switch set on|off|indeterminate");
        const auto line = lineOf("switch set off");
        EXPECT_EQ(form.bind(line, numbers)->choice(), "off");
    }
    {
        const sim::CommandForm form("touch down X N");
        const auto line = lineOf("touch down -1.5e1 6");
        auto bound = form.bind(line, numbers);
        ASSERT_TRUE(bound) << bound.error();
        EXPECT_EQ(bound->number("X"), -15);
        EXPECT_EQ(bound->number("N"), 6);
        EXPECT_EQ(bound->word("X"), "-1.5e1");
    }
}

// A word that is no number of its placeholder's rule is a usage error naming it, before the
// handler runs.
TEST(CommandFormTest, ANumberOutsideItsRuleIsAUsageError) {
    const sim::NumberPlaceholders numbers = {{"N", {1, 6, true}}};
    const sim::CommandForm form("orient N");
    for (const char* text : {"orient 7", "orient 2.5", "orient two"}) {
        SCOPED_TRACE(text);
        const auto line = lineOf(text);
        auto bound = form.bind(line, numbers);
        ASSERT_FALSE(bound);
        EXPECT_EQ(bound.kind(), sim::ErrorKind::Usage);
        EXPECT_NE(bound.error().find(line.words[1]), std::string::npos) << bound.error();
    }
}

// Of the forms a line fits, the one that writes most of its words as they stand is meant, and
// its handler carries the line out.
TEST(CommandTableTest, TheFormMeantIsTheOneThatWritesMostOfTheLine) {
    struct Case {
        std::vector<std::string> words;
        sim::CommandHandler handler;
    };
    const Case cases[] = {
        {{"front", "none"}, sim::frontNoneCommand},
        {{"front", "noid"}, sim::frontNoIdentifierCommand},
        {{"front", "com.example.app"}, sim::frontCommand},
        {{"sheet"}, sim::sheetCommand},
        {{"sheet", "cancel"}, sim::sheetCancelCommand},
        {{"sheet", "choose", "cancel"}, sim::sheetChooseCommand},
        {{"touch", "move", "1", "2"}, sim::touchMoveCommand},
        {{"lock"}, sim::lockCommand},
        {{"unlock"}, sim::unlockCommand},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words.front() + (c.words.size() > 1 ? " " + c.words[1] : ""));
        const auto* command = sim::findCommand(c.words.front());
        ASSERT_NE(command, nullptr);
        auto form = sim::formFor(*command, c.words);
        ASSERT_TRUE(form) << form.error();
        EXPECT_EQ((*form)->handler(), c.handler);
    }
}

} // namespace
