#include <support/Text.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Items = std::vector<std::string>;

// Every item between the separators comes back, the empty ones and one after a trailing
// separator too, so that a reader can say which item of a list is wrong.
TEST(TextTest, SplitKeepsEveryItem) {
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {"", {}},          {"a", {"a"}},    {"a,b", {"a", "b"}},
        {"a,", {"a", ""}}, {",", {"", ""}}, {"a,,b", {"a", "", "b"}},
    };
    for (const auto& one : cases)
        EXPECT_EQ(sim::splitAt(one.text, ','), one.items) << one.text;
    EXPECT_EQ(sim::words("  one\ttwo \n three "), (Items{"one", "two", "three"}));
}

// A list a person writes may have a stray comma: its items are the ones with a text.
TEST(TextTest, ItemsLeaveOutTheEmptyOnes) {
    const struct {
        const char* text;
        Items items;
    } cases[] = {
        {"", {}}, {",", {}}, {"a", {"a"}}, {"a,,b,", {"a", "b"}}, {",a", {"a"}},
    };
    for (const auto& one : cases)
        EXPECT_EQ(sim::itemsAt(one.text, ','), one.items) << one.text;
}

TEST(TextTest, JoinPutsTheSeparatorBetweenEachTwo) {
    EXPECT_EQ(sim::join(Items{}, ", "), "");
    EXPECT_EQ(sim::join(Items{"a"}, ", "), "a");
    EXPECT_EQ(sim::join(Items{"a", "", "b"}, ","), "a,,b");
    const std::map<std::string, std::string> pins = {{"idiom", "pad"}, {"ios", "8.2"}};
    EXPECT_EQ(sim::join(pins, " ", [](const auto& pin) { return pin.first + "=" + pin.second; }),
              "idiom=pad ios=8.2");
}

// Lines break between words at the columns, each after its indent; a word longer than a line
// stands on its own rather than being cut.
TEST(TextTest, WrapBreaksBetweenWordsWithinTheColumns) {
    const Items words = {"aaa", "bbb", "ccc", "dddddddddddd", "e"};
    EXPECT_EQ(sim::wrapWords(words, 0, 0, 7), (Items{"aaa bbb", "ccc", "dddddddddddd", "e"}));
    EXPECT_EQ(sim::wrapWords(words, 2, 4, 11),
              (Items{"  aaa bbb", "    ccc", "    dddddddddddd", "    e"}));
    EXPECT_EQ(sim::wrapWords(words, 0, 2, 100), (Items{"aaa bbb ccc dddddddddddd e"}));
    EXPECT_TRUE(sim::wrapWords({}, 2, 2).empty());
}

} // namespace
