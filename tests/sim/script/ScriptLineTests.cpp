/*
 * Checks how one script line becomes words and which lines are refused. Tables of lines go through
 * splitScriptLine, which yields either the words or a single message; errorOf reduces that result
 * to the message, or to nullopt when the line was accepted. trimmed is checked on its own.
 */
#include "support/ErrorText.h"
#include <script/ScriptLine.h>

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* line;
    std::vector<std::string> words;
};

TEST(ScriptLineTest, SplitsIntoWordsWithQuotesAndComments) {
    // Blank and comment lines succeed with no words, while "" in quotes is a word of its own.
    // Quotes may open in mid-word and join what touches them: ab"c d"e is the one word abc de.
    const SplitCase cases[] = {
        {"boot", {"boot"}},
        {"  wait \t 5  ", {"wait", "5"}},
        {"", {}},
        {"   ", {}},
        {"# a comment", {}},
        {"   # an indented comment", {}},
        {"expect levels == [0.55] # why", {"expect", "levels", "==", "[0.55]"}},
        // A # inside a word or inside quotes starts no comment.
        {"file put /a#b x", {"file", "put", "/a#b", "x"}},
        {"say \"# not a comment\"", {"say", "# not a comment"}},
        {"expect alert.title == \"Halvio Pro2\"", {"expect", "alert.title", "==", "Halvio Pro2"}},
        {"x \"\" y", {"x", "", "y"}},
        {"x ab\"c d\"e", {"x", "abc de"}},
        {"x \"say \\\"hi\\\" \\\\ there\"", {"x", "say \"hi\" \\ there"}},
        // Outside quotes a backslash is an ordinary character.
        {"x a\\b", {"x", "a\\b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto line = sim::splitScriptLine(c.line);
        // The words are read next, so a refused line has to end the test here.
        ASSERT_TRUE(line) << line.error();
        EXPECT_EQ(line->words, c.words);
    }
}

TEST(ScriptLineTest, AnUnterminatedQuoteIsAnError) {
    // In the second text the backslash has nothing left to escape; in the third the first pair
    // closes and only the last quote stays open.
    for (const char* text : {"say \"oops", "x \"ends in a backslash\\", "x \"a\" \"b"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(support::errorOf(sim::splitScriptLine(text)), "a closing \" was expected");
    }
}

TEST(ScriptLineTest, AWordThatIsNotUTF8IsAnError) {
    // Three ways to break UTF-8: a continuation byte with no lead, a lead byte with no
    // continuation, and an encoded surrogate.
    for (const char* text : {"device apps=\x91", "say \"\xc3\"", "x \xed\xa0\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(support::errorOf(sim::splitScriptLine(text)),
                  "the line holds a word that is not UTF-8 text");
    }
    // Only words are checked, so a stray byte in a comment does no harm.
    EXPECT_EQ(support::errorOf(sim::splitScriptLine("x # \x91 in a comment")), std::nullopt);
    EXPECT_EQ(support::errorOf(sim::splitScriptLine("say h\xc3\xa9")), std::nullopt);
}

TEST(ScriptLineTest, TrimmedDropsTheWhiteSpaceAroundTheTextOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"  boot \r", "boot"}, {"\tsay a  b\n", "say a  b"}, {" \t\r\n", ""}, {"", ""}};
    for (const auto& [text, kept] : cases)
        EXPECT_EQ(sim::trimmed(text), kept) << text;
}

} // namespace
