/*
 * Checks that the difference between two JSON states comes out as an exact list of steps, and that
 * carrying those steps out on the first state gives the second. Each table row runs as a test of
 * its own, passing what diffStates returns on to applyPatch. A separate test gives applyPatch
 * steps it must refuse.
 */
#include <trace/TracePatch.h>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using Json = nlohmann::json;

struct PatchCase {
    const char* name;
    const char* before;
    const char* after;
    const char* steps; // the change diffStates writes
};

// Each change is written as its smallest form, and carried out gives back the very state.
const PatchCase kCases[] = {
    {"nothing", R"({"a": 1})", R"({"a": 1})", "[]"},
    {"a number", R"({"a": 1})", R"({"a": 2})", R"([["=", "/a", 2]])"},
    {"an integer that becomes a real", R"({"a": 3})", R"({"a": 3.0})", R"([["=", "/a", 3.0]])"},
    {"a key added and one gone", R"({"a": 1})", R"({"b": null})",
     R"([["-", "/a"], ["=", "/b", null]])"},
    {"levels added at the end", R"({"levels": [0.5]})", R"({"levels": [0.5, 0.55, 0.6]})",
     R"([["+", "/levels", [0.55, 0.6]]])"},
    {"an element changed in place", R"({"e": [{"h": false}, 1]})", R"({"e": [{"h": true}, 1]})",
     R"([["=", "/e/0/h", true]])"},
    {"an array that shrinks is put whole", R"({"levels": [1, 2]})", R"({"levels": []})",
     R"([["=", "/levels", []]])"},
    {"keys that need escaping", R"({"a/b": {"m~n": 1}})", R"({"a/b": {"m~n": 2}})",
     R"([["=", "/a~1b/m~0n", 2]])"},
    {"an object in place of null", R"({"overlay": null})", R"({"overlay": {"visible": true}})",
     R"([["=", "/overlay", {"visible": true}]])"},
    {"the whole state", R"(null)", R"({"booted": false})", R"([["=", "", {"booted": false}]])"},
};

class TracePatchTest : public testing::TestWithParam<PatchCase> {};

TEST_P(TracePatchTest, WritesTheSmallestChangeAndCarriesItOut) {
    const auto& c = GetParam();
    const Json before = Json::parse(c.before), after = Json::parse(c.after);
    const Json steps = sim::diffStates(before, after);
    EXPECT_EQ(steps, Json::parse(c.steps));
    Json state = before;
    ASSERT_TRUE(sim::applyPatch(state, steps));
    // nlohmann's == takes 3 and 3.0 for equal, so only the dumped text catches a number that
    // changed its type.
    EXPECT_EQ(state.dump(), after.dump()); // the very values, integers and reals apart
}

INSTANTIATE_TEST_SUITE_P(Changes, TracePatchTest, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    // googletest accepts only letters, digits and underscores here, so "a number" becomes
    // "a_number"; two rows must not end up with the same name.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(TracePatchTest, AStepThatDoesNotFitIsAnErrorNamingIt) {
    // All six are valid JSON, so the refusal is applyPatch's: an append to a number, a removal
    // under a missing key, an unknown operation, a missing value, an object for the list, a path
    // without its leading slash.
    for (const char* steps :
         {R"([["+", "/a", [1]]])", R"([["-", "/nowhere/x"]])", R"([["?", "/a", 1]])",
          R"([["=", "/a"]])", R"({"a": 1})", R"([["=", "no pointer", 1]])"}) {
        Json state = {{"a", 1}};
        auto applied = sim::applyPatch(state, Json::parse(steps));
        ASSERT_FALSE(applied) << steps;
        EXPECT_NE(applied.error().find("trace"), std::string::npos) << applied.error();
    }
}
} // namespace
