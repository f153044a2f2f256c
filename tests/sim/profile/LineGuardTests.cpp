/*
 * Checks sim::LineGuard, the condition on release and idiom that a command word can carry after an
 * @. split cuts the guard's text off the word, parse turns that text into a guard or an error, and
 * admits tells whether a given release and idiom meet it.
 */
#include <profile/LineGuard.h>

#include <profile/Release.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using sim::LineGuard;
using sim::Release;

struct GuardCase {
    // The text after the @, without the @ itself.
    const char* guard;
    const char* release;
    const char* idiom;
    bool admits;
};

TEST(LineGuardTest, AdmitsTheReleasesAndIdiomsItNames) {
    // Conditions joined by commas must all hold, so ">=9.0,pad" turns away a phone at 9.3 and a
    // pad at 8.2, and "phone,pad" turns away even a pad. A range takes in both its ends. The third
    // part of a release counts: 9.0.1 is above 9.0, and 8.2.1 is not 8.2.
    const GuardCase cases[] = {
        {">=9.0", "9.0", "phone", true},       {">=9.0", "8.4", "phone", false},
        {">=9", "9.3", "phone", true},         {">9.0", "9.0", "phone", false},
        {">9.0", "9.0.1", "phone", true},      {"<9.0", "8.4", "pad", true},
        {"<9.0", "9.0", "pad", false},         {"<=8.4", "8.4", "pad", true},
        {"==8.2", "8.2", "phone", true},       {"==8.2", "8.2.1", "phone", false},
        {"!=8.2", "8.3", "phone", true},       {"!=8.2", "8.2", "phone", false},
        {"8.0-8.4", "8.0", "phone", true},     {"8.0-8.4", "8.4", "phone", true},
        {"8.0-8.4", "9.0", "phone", false},    {"8.0-8.4", "7.1", "phone", false},
        {"10.3-10.3", "10.3", "phone", true},  {"pad", "9.3", "pad", true},
        {"pad", "9.3", "phone", false},        {"phone", "9.3", "phone", true},
        {">=9.0,pad", "9.3", "pad", true},     {">=9.0,pad", "9.3", "phone", false},
        {">=9.0,pad", "8.2", "pad", false},    {">=8.0,<9.0", "8.2", "phone", true},
        {">=8.0,<9.0", "9.0", "phone", false}, {"phone,pad", "9.3", "pad", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.guard) + " on " + c.release + " " + c.idiom);
        auto guard = LineGuard::parse(c.guard);
        ASSERT_TRUE(guard) << guard.error();
        EXPECT_EQ(guard->admits(*Release::parse(c.release), c.idiom), c.admits);
    }
}

TEST(LineGuardTest, BadGuardsNameWhatIsWrong) {
    // Once a comparison is recognised the error is about its release, as for ">=nine"; "=9.0"
    // begins with no known comparison and is refused as a whole. A range written backwards is
    // refused too, not turned round.
    const std::pair<const char*, const char*> cases[] = {
        {"", "the guard '@' is incomplete"},
        {">=9.0,", "the guard '@>=9.0,' is incomplete"},
        {",>=9.0", "'' is no condition"},
        {">=", "'>=' compares with no release"},
        {">=nine", "'>=nine' compares with no release"},
        {"=>9.0", "'=>9.0' is no condition"},
        {"=9.0", "'=9.0' is no condition"},
        {"9.0", "'9.0' is no condition"},
        {"9.0-8.0", "'9.0-8.0' is no condition"},
        {"8.0-", "'8.0-' is no condition"},
        {"tv", "'tv' is no condition"},
        {">= 9.0", "'>= 9.0' compares with no release"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        auto parsed = LineGuard::parse(text);
        EXPECT_FALSE(parsed);
        // A guard accepted by mistake has no error to read, and the case goes on after the failed
        // check above.
        const std::string found = parsed ? "" : parsed.error();
        EXPECT_NE(found.find(error), std::string::npos) << found;
        EXPECT_NE(found.find("a guard is >=R"), std::string::npos) << found;
    }
}

TEST(LineGuardTest, SplitsTheCommandWordAtItsAt) {
    auto guarded = LineGuard::split("expect@>=9.0");
    EXPECT_EQ(guarded.name, "expect");
    EXPECT_EQ(guarded.guard, ">=9.0");
    // An @ with nothing after it gives an empty guard, which parse refuses as incomplete; without
    // an @ there is no guard to parse.
    EXPECT_EQ(LineGuard::split("expect@").guard, "");
    EXPECT_EQ(LineGuard::split("expect").guard, std::nullopt);
}
} // namespace
