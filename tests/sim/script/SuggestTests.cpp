/*
 * Checks the suggestions for a mistyped name: nearestNames picks the candidates, and didYouMean
 * and listNames put names into words.
 */
#include <script/Suggest.h>

#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

TEST(SuggestTest, TheNearestNamesByEditDistanceAndNoneWhenAllAreFarOff) {
    const Names commands = {"boot", "wait", "help", "log", "lock", "run", "serve"};
    // Names equally near are all returned, in the order of the list: lok is one step from both log
    // and lock. Case does not count, and an empty word suggests nothing.
    const std::pair<const char*, Names> cases[] = {
        {"bot", {"boot"}},        {"wiat", {"wait"}}, {"rnu", {"run"}}, {"HELP", {"help"}},
        {"lok", {"log", "lock"}}, {"frobnicate", {}}, {"", {}},
    };
    for (const auto& [word, nearest] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(sim::nearestNames(word, commands), nearest);
    }
    // Two letters swapped are one step, nearer than two letters changed.
    EXPECT_EQ(sim::nearestNames("rnu", {"rub", "run"}), Names{"run"});
    EXPECT_EQ(sim::nearestNames("Step Listner", {"Step Listener", "Step Size", "lumaStep"}),
              Names{"Step Listener"});
}

TEST(SuggestTest, SaysTheNamesAsASentenceDoes) {
    EXPECT_EQ(sim::didYouMean("lok", {"log", "lock"}), "did you mean 'log' or 'lock'?");
    // With no name near enough the whole sentence is empty.
    EXPECT_EQ(sim::didYouMean("zzzzzz", {"log"}), "");
    EXPECT_EQ(sim::listNames({"Off"}), "Off");
    EXPECT_EQ(sim::listNames({"Off", "Banner", "Alert"}), "Off, Banner or Alert");
}
} // namespace
