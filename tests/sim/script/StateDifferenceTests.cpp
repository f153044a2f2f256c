/*
 * Checks the texts made from a list of differences between an expected and an actual state. One
 * fixed list feeds all three writers: the single line, the count and the aligned rows. Each test
 * compares whole strings, so spacing, quoting and the singular form are all fixed.
 */
#include <script/StateDifference.h>

#include <gtest/gtest.h>

namespace {

// A missing key means that side has nothing there and prints as none; a null is a value and prints
// as null, as for /levels/3.
const nlohmann::json kDifference = nlohmann::json::parse(R"([
    {"path": "/overlay/alpha", "expected": 0.2, "actual": 0.1},
    {"path": "/overlay/colour", "expected": "red"},
    {"path": "/overlay/key", "actual": true},
    {"path": "/levels/3", "expected": null, "actual": [1, 2]},
    {"path": "/a", "expected": 1, "actual": 2},
    {"path": "/b", "expected": 1, "actual": 2},
    {"path": "/c", "expected": 1, "actual": 2}
])");

// The one-line form names each place with both sides, "none" for a side without the key, and
// counts what it leaves out.
TEST(StateDifferenceTest, TheOneLineFormTellsTheFirstFewAndCountsTheRest) {
    // Of the seven entries five are named, which leaves "and 2 more".
    EXPECT_EQ(sim::differenceInOneLine(kDifference),
              "/overlay/alpha: expected 0.2, actual 0.1; /overlay/colour: expected \"red\", actual "
              "none; /overlay/key: expected none, actual true; /levels/3: expected null, actual "
              "[1,2]; /a: expected 1, actual 2; and 2 more");
    EXPECT_EQ(sim::differenceInOneLine(nlohmann::json::array({kDifference[1]})),
              "/overlay/colour: expected \"red\", actual none");
    EXPECT_EQ(sim::differenceCount(kDifference), "7 differences");
    EXPECT_EQ(sim::differenceCount(nlohmann::json::array({kDifference[0]})), "1 difference");
}

TEST(StateDifferenceTest, RowsAlignPathExpectedAndActualUpToTheMostAsked) {
    // The widest cell sets each column: "red" with its quotes is five characters, so 0.2 and none
    // are padded to five. Three of seven rows are shown, hence "and 4 more".
    const std::vector<std::string> rows = {
        "  /overlay/alpha   expected 0.2    actual 0.1",
        "  /overlay/colour  expected \"red\"  actual none",
        "  /overlay/key     expected none   actual true",
        "  and 4 more",
    };
    EXPECT_EQ(sim::differenceRows(kDifference, "  ", 3), rows);
    // A limit equal to the count adds no closing "more" row, which would make eight.
    EXPECT_EQ(sim::differenceRows(kDifference, "", 7).size(), 7u);
}

} // namespace
