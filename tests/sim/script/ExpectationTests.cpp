/*
 * Checks expectations on the device's state: a path picks a value out of a JSON state, an operator
 * compares it with the value given as text, and the result says whether it holds, what the state
 * had and what differs. The tests read one constant state and run tables of cases against it. They
 * keep two outcomes apart: an expectation that does not hold is a result with holds false, while a
 * path that leads nowhere, an unknown operator or an unusable value is an error.
 */
#include "support/ErrorText.h"
#include <script/Expectation.h>

#include <gtest/gtest.h>

namespace {

using support::errorOf;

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
    "count": 3,
    "settingsFile": {"HVDisable-com.example.game": true, "a/b": 1, "m~n": 2, "length": 7},
    "overflow": {"up": "inf", "down": "-inf", "lost": "nan"}
})");

// The value is text as a script would give it, so "\"9.3\"" is a JSON string and "9.3" a number.
// The state's release is a string, and just the first equals it.
struct ExpectCase {
    const char* path;
    const char* op;
    const char* value;
    bool holds;
};

// A state value of the wrong type for the operator makes the expectation false and not an error:
// null < 1, a title ~= 0 and a number that contains something all come out as not holding.
TEST(ExpectationTest, ComparesTheValueAtAPath) {
    // Some cases worked out: levels has 3 entries, so -1 is index 2 (0.25) and -3 is index 0
    // (0.55). The title has 10 + 1 + 2 = 13 characters. 0.5500009 is 9e-7 away from 0.55 and so
    // within 1e-6, while 0.551 is 1e-3 away. settingsFile has a key named length, so its 7 wins
    // over the object's size of 4.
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
        {"springboardPrefs", "==", "null", true},
        {"springboardPrefs", "!=", "null", false},
        {"levels", "==", "[0.55, 1, 0.25]", true},
        {"levels", "==", "[0.55, 1]", false},
        // Indices, from the end when negative.
        {"levels.0", "==", "0.55", true},
        {"levels.-1", "==", "0.25", true},
        {"levels.-3", "==", "0.55", true},
        {"events.1.listener", "==", "down", true},
        {"events.-1.handled", "==", "true", true},
        // Sizes of arrays, objects and strings.
        {"levels.length", "==", "3", true},
        {"none.length", "==", "0", true},
        {"overlay.length", "==", "1", true},
        {"title.length", "==", "13", true},
        // JSON Pointers, with keys that hold a dot, a slash or a tilde, and `length` only where
        // no key has that name.
        {"/brightness", "==", "0.55", true},
        {"/settingsFile/HVDisable-com.example.game", "==", "true", true},
        {"/settingsFile/a~1b", "==", "1", true},
        {"/settingsFile/m~0n", "==", "2", true},
        {"/settingsFile/length", "==", "7", true},
        {"/levels/-1", "==", "0.25", true},
        {"/levels/0", "==", "0.55", true},
        {"/events/1/listener", "==", "down", true},
        {"/levels/length", "==", "3", true},
        // Numbers that are not finite compare as the strings the state shows, and order as
        // the numbers they stand for.
        {"overflow.up", "==", "inf", true},
        {"overflow.up", "==", "\"inf\"", true},
        {"overflow.up", "==", "1e308", false},
        {"overflow.up", ">", "1e308", true},
        {"overflow.up", "~=", "inf", true},
        {"overflow.down", "<", "-1e308", true},
        {"overflow.down", "==", "-inf", true},
        {"overflow.down", "==", "inf", false},
        {"overflow.lost", "==", "nan", true},
        {"overflow.lost", "<", "1", false},
        {"overflow.lost", ">=", "1", false},
        {"overflow.lost", "~=", "nan", false},
        {"brightness", "<", "inf", true},
        {"brightness", ">", "-inf", true},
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
        // An object or array that has the keys given with the values given, beside others;
        // arrays entry for entry, as long as the one given.
        {"overlay", "has", "{}", true},
        {"overlay", "has", "{\"visible\": false}", true},
        {"overlay", "has", "{\"visible\": true}", false},
        {"overlay", "has", "{\"visible\": false, \"alpha\": 1}", false},
        {"", "has", "{\"brightness\": 0.55, \"overlay\": {\"visible\": false}}", true},
        {"", "has", "{\"brightness\": 0.55, \"overlay\": {\"visible\": 0}}", false},
        {"", "has", "{\"count\": 3.0, \"springboardPrefs\": null}", true},
        {"events", "has", "[{\"handled\": false}, {\"listener\": \"down\"}]", true},
        {"events", "has", "[{\"handled\": false}]", false},
        {"events", "has", "[{}, {}, {}]", false},
        {"levels", "has", "[0.55, 1, 0.25]", true},
        {"levels", "has", "[0.55, 1]", false},
        {"brightness", "has", "{\"a\": 1}", false},
        {"overlay", "has", "[]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.op + " " + c.value);
        auto result = sim::checkExpectation(kState, c.path, c.op, c.value);
        // Needed beside the next check: an error also counts as not holding there, so a case that
        // expects false would pass on a mistyped path.
        EXPECT_EQ(errorOf(result), std::nullopt);
        // Testing result first keeps an error from being dereferenced. As neither check is an
        // ASSERT, the remaining cases still run.
        EXPECT_EQ(result && result->holds, c.holds);
    }
}

TEST(ExpectationTest, AFailedExpectationCarriesWhatTheStateHas) {
    // The path leads to an object, which is not null, so the expectation fails and actual is that
    // whole entry.
    auto result = sim::checkExpectation(kState, "events.0", "==", "null");
    ASSERT_TRUE(result);
    EXPECT_FALSE(result->holds);
    EXPECT_EQ(result->actual, kState["events"][0]);
}

struct DifferenceCase {
    const char* path;
    const char* op;
    const char* value;
    const char* difference; // JSON; null for none
};

// A failed == or has on an object or array tells what differs, at each path from the state's
// top, the side that lacks a key without its field; other expectations tell no difference.
TEST(ExpectationTest, AFailedExpectationOnAnObjectOrArraySaysWhatDiffers) {
    // The paths are JSON Pointers however the case wrote its own: events.-1 is told as /events/1,
    // and the key a/b as a~1b. For levels == [0.55, 2], index 0 is equal and left out, index 1 has
    // both sides, and index 2, which the state alone has, shows just actual. With has, keys the
    // state has beyond those asked for are no difference; with == they are.
    const DifferenceCase cases[] = {
        {"overlay", "==", R"({"visible": true})",
         R"([{"path": "/overlay/visible", "expected": true, "actual": false}])"},
        {"overlay", "==", R"({"visible": false, "alpha": 0.1})",
         R"([{"path": "/overlay/alpha", "expected": 0.1}])"},
        {"overlay", "==", R"({})", R"([{"path": "/overlay/visible", "actual": false}])"},
        {"overlay", "has", R"({"visible": false, "alpha": 0.1})",
         R"([{"path": "/overlay/alpha", "expected": 0.1}])"},
        {"levels", "==", "[0.55, 2]",
         R"([{"path": "/levels/1", "expected": 2, "actual": 1.0},
             {"path": "/levels/2", "actual": 0.25}])"},
        {"/levels", "has", "[0.55, 1, 0.25, 0]", R"([{"path": "/levels/3", "expected": 0}])"},
        {"events.-1", "has", R"({"listener": "up", "handled": true})",
         R"([{"path": "/events/1/listener", "expected": "up", "actual": "down"}])"},
        {"events", "has", R"([{"handled": "no"}, {}])",
         R"([{"path": "/events/0/handled", "expected": "no", "actual": false}])"},
        {"", "has", R"({"overlay": {"visible": []}, "title": "Up"})",
         R"([{"path": "/overlay/visible", "expected": [], "actual": false},
             {"path": "/title", "expected": "Up", "actual": "Brightness Up"}])"},
        {"/settingsFile", "has", R"({"a/b": 2, "m~n": 2, "HVDisable-com.example.game": true})",
         R"([{"path": "/settingsFile/a~1b", "expected": 2, "actual": 1}])"},
        // Numbers by value, at every depth.
        {"", "has", R"({"count": 3.0, "levels": [0.55, 1.0, 0.25]})", "null"},
        // Nothing to tell key by key: a value that is no object or array, or other operators.
        {"overlay", "==", "null", "null"},
        {"springboardPrefs", "has", R"({"a": 1})", "null"},
        {"brightness", "==", "[0.5]", "null"},
        {"overlay", "!=", R"({"visible": false})", "null"},
        {"processes", "contains", "Settings", "null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.op + " " + c.value);
        auto result = sim::checkExpectation(kState, c.path, c.op, c.value);
        ASSERT_TRUE(result) << result.error();
        // Compared as parsed JSON, so key order and spacing in the case's text do not matter, but
        // the order of the entries does.
        EXPECT_EQ(result->difference, nlohmann::json::parse(c.difference));
        // An expectation that holds must not bring a difference.
        EXPECT_FALSE(result->holds && !result->difference.is_null());
    }
}

// The whole message is compared, so a change of wording or of the order of the nearest keys shows
// up here.
struct PathErrorCase {
    const char* path;
    const char* error;
};

// The message names the part of the path that was still found, in the notation the path was
// written in: overlay for a dotted path, /overlay for a pointer, and the state itself when the
// first key is missing.
TEST(ExpectationTest, APathThatLeadsNowhereIsAnErrorNamingTheNearestKeys) {
    // A dotted path is split at each dot, so the key HVDisable-com.example.game cannot be reached
    // that way: the lookup stops at HVDisable-com. The pointer in the table further up does reach
    // it. An array of 3 entries takes 0 to 2 and -1 to -3, which puts 3 and -4 past its end.
    const PathErrorCase cases[] = {
        {"brightnes", "the state has no key 'brightnes'; nearest: brightness, processes, title"},
        {"overlay.visibel", "overlay has no key 'visibel'; nearest: visible"},
        {"/overlay/visibel", "/overlay has no key 'visibel'; nearest: visible"},
        {"settingsFile.HVDisable-com.example.game",
         "settingsFile has no key 'HVDisable-com'; nearest: HVDisable-com.example.game, length, "
         "a/b"},
        {"springboardPrefs.SBBacklightLevel2",
         "springboardPrefs is null, which has no 'SBBacklightLevel2'"},
        {"brightness.length", "brightness is 0.55, which has no 'length'"},
        {"levels.3", "levels has 3 entries; 3 is past its end"},
        {"/levels/-4", "/levels has 3 entries; -4 is past its end"},
        {"levels.x", "levels is an array; 'x' is no index of it"},
        {"none.0", "none has 0 entries; 0 is past its end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorOf(sim::lookUpStatePath(kState, c.path)), c.error);
        // Compared with null on purpose: if a missing key were read as null, this expectation
        // would hold and a misspelt path would go unnoticed.
        auto result = sim::checkExpectation(kState, c.path, "==", "null");
        EXPECT_EQ(errorOf(result), c.error);
        EXPECT_FALSE(result && result->holds);
    }
    // The empty path is the state itself, which is what lets has be asked of the top level.
    EXPECT_EQ(sim::lookUpStatePath(kState, "").value(), kState);
}

TEST(ExpectationTest, AMalformedExpectationIsAnError) {
    EXPECT_EQ(errorOf(sim::checkExpectation(kState, "brightness", "=~", "0.5")),
              "the operator is one of == != < <= > >= ~= contains or has, not '=~'");
    // A bare word is fine for ==, but ordering and ~= need a number on the asked side. The words
    // inf, -inf and nan count as numbers.
    EXPECT_EQ(errorOf(sim::checkExpectation(kState, "brightness", "<", "high")),
              "< compares numbers; 'high' is no number");
    EXPECT_EQ(errorOf(sim::checkExpectation(kState, "brightness", "~=", "[0.5]")),
              "~= compares numbers; '[0.5]' is no number");
    // A number, a JSON string, a bare word and null: none is an object or array. It is the value
    // asked for that makes this an error; a state value of another type just fails the
    // expectation, as brightness does above.
    for (const char* value : {"0.55", "\"Brightness\"", "Brightness Up", "null"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(errorOf(sim::checkExpectation(kState, "title", "has", value)),
                  std::string("has takes an object or array of what the state must have; '") +
                      value + "' is neither (== compares a value)");
    }
}

} // namespace
