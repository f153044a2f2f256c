/*
 * Checks that yes-or-no words and listed names are matched whole and in any case, with nullopt for
 * a word that is not known, such as "yess".
 */
#include <script/YesNo.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(YesNoTest, OneVocabularyInAnyCase) {
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"yes", true},           {"TRUE", true},     {"On", true},           {"1", true},
        {"no", false},           {"False", false},   {"off", false},         {"0", false},
        {"maybe", std::nullopt}, {"", std::nullopt}, {"yess", std::nullopt}, {"2", std::nullopt},
    };
    for (const auto& [word, flag] : cases) {
        SCOPED_TRACE(word);
        EXPECT_EQ(sim::parseYesNo(word), flag);
    }
    // The answer is the list's spelling, not the one typed.
    EXPECT_EQ(sim::matchName("Pad", {"phone", "pad"}), "pad");
    EXPECT_EQ(sim::matchName("tv", {"phone", "pad"}), std::nullopt);
}

} // namespace
