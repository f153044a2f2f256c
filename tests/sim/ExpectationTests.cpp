/*
 * Checks the comparison of a value in the device state with a value given as text. A path of names
 * and indices parted by dots picks the value, an operator compares it, and the result carries
 * whether it holds, what was found and an error text. One fixed JSON state serves all the tests. A
 * path that leads nowhere, or a state value of the wrong kind, makes the answer true or false but
 * is no error; only a bad operator or operand is one.
 */
#include "Expectation.h"

#include <gtest/gtest.h>

namespace {

// A state shaped as the device shows it.
const nlohmann::json kState = nlohmann::json::parse(R"({
    "brightness": 0.55,
    "levels": [0.55, 1.0, 0.25],
    "none": [],
    "events": [{"listener": "up", "handled": false}, {"listener": "down", "handled": true}],
    "overlay": {"visible": false},
    "springboardPrefs": null,
    "release": "9.3",
    "processes": {"SpringBoard": "running"},
    "title": "Brightness Up",
    "count": 3
})");

// The value is the operand as text, before it is read as JSON, so the inner quotes in a row
// matter: a quoted 9.3 is a string and a bare 9.3 a number.
struct ExpectCase {
    const char* path;
    const char* op;
    const char* value;
    bool holds;
};

TEST(ExpectationTest, ComparesTheValueAtAPath) {
    // Negative indices count from the size: with three levels, -3 is index 0 and -4 leads nowhere,
    // so it reads as null. The ~= row with 0.5500009 differs from 0.55 by 0.0000009 and holds,
    // while 0.551 is off by 0.001 and does not. The contains operator looks for a whole element in
    // an array, a piece of text in a string and a key in an object, and is false for a number.
    const ExpectCase cases[] = {
        // Numbers compare by value, whole or not.
        {"brightness", "==", "0.55", true},
        {"brightness", "==", "0.5500001", false},
        {"count", "==", "3.0", true},
        {"brightness", "!=", "0.5", true},
        {"brightness", "!=", "0.55", false},
        // Strings: JSON text, or a bare word that is no JSON.
        {"release", "==", "\"9.3\"", true},
        {"release", "==", "9.3", false},
        {"processes.SpringBoard", "==", "running", true},
        {"title", "==", "Brightness Up", true},
        {"title", "!=", "Brightness Down", true},
        {"overlay.visible", "==", "false", true},
        {"overlay.visible", "==", "\"false\"", false},
        // null, and a path that leads nowhere reads as null.
        {"springboardPrefs", "==", "null", true},
        {"springboardPrefs", "!=", "null", false},
        {"springboardPrefs.SBBacklightLevel2", "==", "null", true},
        {"overlay.frame.0", "==", "null", true},
        {"no.such.path", "==", "null", true},
        {"levels", "==", "[0.55, 1, 0.25]", true},
        {"levels", "==", "[0.55, 1]", false},
        // Indices, from the end when negative.
        {"levels.0", "==", "0.55", true},
        {"levels.-1", "==", "0.25", true},
        {"levels.-3", "==", "0.55", true},
        {"levels.-4", "==", "null", true},
        {"levels.3", "==", "null", true},
        {"levels.x", "==", "null", true},
        {"events.1.listener", "==", "down", true},
        {"events.-1.handled", "==", "true", true},
        // Sizes of arrays, objects and strings.
        {"levels.length", "==", "3", true},
        {"none.length", "==", "0", true},
        {"overlay.length", "==", "1", true},
        {"title.length", "==", "13", true},
        {"brightness.length", "==", "null", true},
        // Within 1e-6, for readings carried through single precision.
        {"brightness", "~=", "0.5500009", true},
        {"brightness", "~=", "0.551", false},
        {"title", "~=", "0", false},
        {"brightness", "<", "0.6", true},
        {"brightness", "<", "0.55", false},
        {"brightness", "<=", "0.55", true},
        {"levels.length", ">", "2", true},
        {"levels.length", ">=", "4", false},
        {"springboardPrefs", "<", "1", false},
        {"levels", "contains", "1", true},
        {"levels", "contains", "0.5", false},
        {"events", "contains", "{\"listener\": \"down\", \"handled\": true}", true},
        {"title", "contains", "Up", true},
        {"title", "contains", "Down", false},
        {"processes", "contains", "SpringBoard", true},
        {"processes", "contains", "Settings", false},
        {"brightness", "contains", "0.55", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.op + " " + c.value);
        auto result = sim::checkExpectation(kState, c.path, c.op, c.value);
        // No row may give an error, not even those that compare a title or null as a number. They
        // are well formed and simply do not hold.
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(result.holds, c.holds);
    }
}

TEST(ExpectationTest, AFailedExpectationCarriesWhatTheStateHas) {
    auto result = sim::checkExpectation(kState, "events.0", "==", "null");
    EXPECT_FALSE(result.holds);
    // The result hands back the value found at the path, here the whole first event, so that a
    // failure can be reported with what was really there.
    EXPECT_EQ(result.actual, kState["events"][0]);
}

// Three things make an expectation malformed here: an unknown operator, a word that is no number,
// and valid JSON of another kind, such as the array [0.5], given to an operator that needs a
// number.
TEST(ExpectationTest, AMalformedExpectationIsAnError) {
    EXPECT_EQ(sim::checkExpectation(kState, "brightness", "=~", "0.5").error,
              "the operator is one of == != < <= > >= ~= contains, not '=~'");
    EXPECT_EQ(sim::checkExpectation(kState, "brightness", "<", "high").error,
              "< compares numbers; 'high' is no number");
    EXPECT_EQ(sim::checkExpectation(kState, "brightness", "~=", "[0.5]").error,
              "~= compares numbers; '[0.5]' is no number");
}

} // namespace
