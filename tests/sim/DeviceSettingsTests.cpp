/*
 * Checks how key and value texts change a device profile. Each test hands them to one setter and
 * turns its result into an optional error text, where no text means the setting was taken. Tables
 * cover accepted and refused values, and later tests read the profile back to see what a setting
 * changed. Refused settings are compared with a default profile through JSON, to show that nothing
 * was half applied. Where several settings go to one profile, their order matters, since a later
 * one can override an earlier one.
 */
#include "DeviceProfileJSON.h"
#include "DeviceSettings.h"
#include "support/ErrorText.h"

#include <gtest/gtest.h>

namespace {

using platform::DeviceProfile;
using support::errorOf;

// No error means the value is accepted. The tables for out-of-range and refused settings leave the
// field empty merely as filler, and their loops do not read it.
struct ProfileCase {
    const char* key;
    const char* value;
    std::optional<std::string> error;
};

// The messages are compared whole, so a change of wording in the setter has to be made here too.
// The key list at the end of the unknown-key messages comes from deviceSettingsHelp(), so a new
// key needs no edit in these rows.
TEST(DeviceSettingsTest, SetTakesGoodSettingsAndNamesWhatIsWrongWithBadOnes) {
    // An empty value is fine for apps but not for ios, and a screen side of 0 is refused like a
    // missing one. A near miss such as idoim earns a suggestion, while colour, close to no key,
    // gets the list alone.
    const ProfileCase cases[] = {
        {"ios", "8.2", std::nullopt},
        {"cf", "1240.1", std::nullopt},
        {"screen", "768x1024", std::nullopt},
        {"scale", "3", std::nullopt},
        {"idiom", "pad", std::nullopt},
        {"orientation", "4", std::nullopt},
        {"apps", "com.apple.mobilesafari,com.example.app", std::nullopt},
        {"apps", "", std::nullopt},
        {"schemes", "prefs,tweetbot", std::nullopt},
        {"missing", "UIDevice", std::nullopt},
        {"present", "SBAwayController", std::nullopt},
        {"banner5", "no", std::nullopt},
        {"locked", "yes", std::nullopt},
        {"brightness", "-0.25", std::nullopt},
        {"frontcalls", "both", std::nullopt},
        // One vocabulary of yes and no, and names in any case, as the rest of halvio takes them.
        {"locked", "true", std::nullopt},
        {"twitter", "On", std::nullopt},
        {"banner5", "0", std::nullopt},
        {"idiom", "Pad", std::nullopt},
        {"frontcalls", "ARG", std::nullopt},
        {"ios", "8.5", "ios= takes a release such as 7.0, 8.2 or 9.3, not '8.5'"},
        {"ios", "", "ios= takes a release such as 7.0, 8.2 or 9.3, not ''"},
        {"screen", "375", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '375'"},
        {"screen", "0x667", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '0x667'"},
        {"screen", "375x", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '375x'"},
        {"idiom", "tv", "idiom= takes phone or pad, not 'tv'"},
        {"orientation", "2.5", "orientation= takes a whole number from 1 to 6, not '2.5'"},
        {"banner5", "maybe", "banner5= takes yes or no, not 'maybe'"},
        {"locked", "yess", "locked= takes yes or no, not 'yess'"},
        {"frontcalls", "none", "frontcalls= takes plain, arg or both, not 'none'"},
        {"colour", "red",
         std::string("unknown device key 'colour'; keys: ") + sim::deviceSettingsHelp()},
        {"idoim", "pad",
         std::string("unknown device key 'idoim'; did you mean 'idiom'? keys: ") +
             sim::deviceSettingsHelp()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A fresh profile for each row keeps an earlier setting from affecting a later one.
        DeviceProfile profile;
        EXPECT_EQ(errorOf(sim::setDeviceSetting(profile, c.key, c.value)), c.error);
    }
}

// These rows share one shape of message, so the test checks its two ends: the key with the start
// of the rule, and the refused value in quotes. The middle, which differs by key, is left open.
TEST(DeviceSettingsTest, NumbersOutOfRangeOrNotFiniteAreRefused) {
    const ProfileCase cases[] = {
        {"cf", "abc", {}},         {"cf", "0", {}},          {"cf", "nan", {}},
        {"cf", "inf", {}},         {"cf", "1240.1x", {}},    {"scale", "-1", {}},
        {"scale", "11", {}},       {"orientation", "0", {}}, {"orientation", "7", {}},
        {"brightness", "1e9", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        DeviceProfile profile;
        auto error = errorOf(sim::setDeviceSetting(profile, c.key, c.value));
        // The error text is dereferenced below, so a value that was wrongly accepted must stop the
        // test here.
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->starts_with(std::string(c.key) + "= takes a"));
        EXPECT_TRUE(error->ends_with(std::string("not '") + c.value + "'"));
    }
}

// The setter must check a value before it writes any field. Each row starts from a default profile
// and must end equal to one.
TEST(DeviceSettingsTest, ARefusedSettingLeavesTheProfileAsItWas) {
    const ProfileCase refused[] = {{"ios", "8.5", {}},       {"cf", "nan", {}},
                                   {"screen", "0x1", {}},    {"scale", "11", {}},
                                   {"orientation", "7", {}}, {"brightness", "1e9", {}},
                                   {"banner5", "maybe", {}}, {"colour", "red", {}}};
    for (const auto& c : refused) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        DeviceProfile profile;
        // The result is dropped on purpose, as this test looks at the profile and not at the
        // message.
        static_cast<void>(sim::setDeviceSetting(profile, c.key, c.value));
        // Comparing the JSON forms covers the fields that the conversion writes. A new profile
        // field has to be added to that conversion before this check can notice a change in it.
        EXPECT_EQ(nlohmann::json(profile), nlohmann::json(DeviceProfile{}));
    }
}

TEST(DeviceSettingsTest, ReleaseNamesSetTheCoreFoundationVersion) {
    // Each release name stands for one exact version number. For example, ios=8.2 must set
    // cfVersion to 1142.16 and keep the text 8.2 as the release.
    const std::pair<const char*, double> releases[] = {
        {"7.0", 847.20}, {"8.0", 1140.10}, {"8.2", 1142.16}, {"9.0", 1240.10}, {"11.0", 1443.00},
    };
    for (const auto& [release, version] : releases) {
        SCOPED_TRACE(release);
        DeviceProfile profile;
        ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "ios", release)), std::nullopt);
        EXPECT_EQ(profile.cfVersion, version);
        EXPECT_EQ(profile.release, release);
    }
    DeviceProfile raw;
    // cf also takes a number that belongs to none of the releases above: 1240.09 is stored as
    // given and not rounded up to the 1240.10 of 9.0.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(raw, "cf", "1240.09")), std::nullopt);
    EXPECT_EQ(raw.cfVersion, 1240.09);
}

TEST(DeviceSettingsTest, TheScreenIsHeldUprightAndTheInterfaceFollowsOnlyUprightOrSideways) {
    DeviceProfile profile;
    // The shorter side becomes the width whichever way round the size is written, so 1024x768 is
    // held as 768 wide and 1024 high.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "screen", "1024x768")), std::nullopt);
    EXPECT_EQ(profile.screenWidth, 768);
    EXPECT_EQ(profile.screenHeight, 1024);
    // The next two steps build on this one: 3 sets both orientations, and 5 then moves the
    // device's own while the interface must still read 3.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "orientation", "3")), std::nullopt);
    EXPECT_EQ(profile.orientation, 3);
    EXPECT_EQ(profile.interfaceOrientation, 3);
    // Face up and face down say nothing about which way the interface should stand.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "orientation", "5")), std::nullopt);
    EXPECT_EQ(profile.orientation, 5);
    EXPECT_EQ(profile.interfaceOrientation, 3);
}

TEST(DeviceSettingsTest, MissingAndPresentOverrideTheReleaseAndTheLaterOneWins) {
    DeviceProfile profile;
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "ios", "9.3")), std::nullopt);
    // One value can name several classes, parted by commas. The release is set first, so these
    // overrides are tested on top of what it implies.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "missing", "SBBrightnessController,UIDevice")),
              std::nullopt);
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "present", "SBAwayController")), std::nullopt);
    EXPECT_FALSE(profile.classExists("SBBrightnessController"));
    EXPECT_FALSE(profile.classExists("UIDevice"));
    EXPECT_TRUE(profile.classExists("SBAwayController"));
    // Both names now change sides, which shows that the later setting wins in either direction.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "present", "UIDevice")), std::nullopt);
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "missing", "SBAwayController")), std::nullopt);
    EXPECT_TRUE(profile.classExists("UIDevice"));
    EXPECT_FALSE(profile.classExists("SBAwayController"));
    // This class was named only in the first missing setting. It must stay missing after a second
    // missing setting that does not mention it.
    EXPECT_FALSE(profile.classExists("SBBrightnessController"));
}

// Here the profile's own setRelease is called without the setter in between. It reports an unknown
// name by returning false, and must do so before it touches a field.
TEST(DeviceProfileTest, AnUnknownReleaseLeavesTheProfileAsItWas) {
    DeviceProfile profile;
    EXPECT_FALSE(profile.setRelease("8.5"));
    EXPECT_EQ(nlohmann::json(profile), nlohmann::json(DeviceProfile{}));
}

} // namespace
