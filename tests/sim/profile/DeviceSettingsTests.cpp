/*
 * Checks sim::setDeviceSetting, which takes a key and a value as text and either writes them into
 * a DeviceProfile or answers with an error. The two large tables, of settings taken and settings
 * refused, give each case a profile of its own and compare it whole, as JSON, so a field that
 * should have stayed as it was counts as much as the one set. The last two tests make several
 * calls on one profile, where the order of the calls decides what it holds at the end.
 */
#include "support/ErrorText.h"
#include <profile/DeviceProfileJSON.h>
#include <profile/DeviceSettings.h>
#include <profile/Release.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace {

using platform::DeviceProfile;
using support::errorOf;

// One setting that must be taken, with its effect written as a JSON merge patch over the profile
// it started from.
struct AcceptedCase {
    const char* key;
    const char* value;
    // What the setting leaves changed in the profile, as the profile's JSON: these fields, and
    // nothing else.
    const char* changed;
};

TEST(DeviceSettingsTest, SetTakesGoodSettings) {
    // A profile that holds the opposite of what the settings below set, so that a setting that
    // is taken but not carried out shows.
    DeviceProfile before;
    before.twitter = false;
    // Not empty, so that the case with an empty value for apps has to clear the list; taking it as
    // no change would show.
    before.apps = {"com.example.before"};
    // One class in each list, so that naming it for the other list has to move it:
    // missing=UIDevice must add UIDevice to missing and leave present empty. Both lists are
    // expected in name order, so SBAwayController stands before UIDevice in present although it
    // was added later.
    before.present = {"UIDevice"};
    before.missing = {"SBAwayController"};
    // Some settings change two fields. A release brings its cf number along, a bare cf number
    // rewrites the release as "cf 1240.1", and orientation=4 turns the interface too. A case must
    // name both, or the comparison below fails.
    const AcceptedCase cases[] = {
        {"ios", "8.2", R"({"release": "8.2", "cf": 1142.16})"},
        {"cf", "1240.1", R"({"release": "cf 1240.1", "cf": 1240.1})"},
        {"screen", "768x1024", R"({"screen": [768, 1024]})"},
        {"scale", "3", R"({"scale": 3})"},
        {"idiom", "pad", R"({"idiom": 1})"},
        {"orientation", "4", R"({"orientation": 4, "interface": 4})"},
        {"apps", "com.apple.mobilesafari,com.example.app",
         R"({"apps": ["com.apple.mobilesafari", "com.example.app"]})"},
        {"apps", "", R"({"apps": []})"},
        {"schemes", "prefs,tweetbot", R"({"schemes": ["prefs", "tweetbot"]})"},
        {"missing", "UIDevice", R"({"missing": ["SBAwayController", "UIDevice"], "present": []})"},
        {"present", "SBAwayController",
         R"({"present": ["SBAwayController", "UIDevice"], "missing": []})"},
        {"banner5", "no", R"({"banner5": false})"},
        {"locked", "yes", R"({"locked": true})"},
        {"brightness", "-0.25", R"({"brightness": -0.25})"},
        {"frontcalls", "both", R"({"frontcalls": "both"})"},
        // One vocabulary of yes and no, and names in any case, as the rest of halvio takes them.
        {"locked", "true", R"({"locked": true})"},
        {"twitter", "On", R"({"twitter": true})"},
        {"banner5", "0", R"({"banner5": false})"},
        {"idiom", "Pad", R"({"idiom": 1})"},
        {"frontcalls", "ARG", R"({"frontcalls": "arg"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        // A fresh copy for each case, so that none depends on what an earlier one set.
        DeviceProfile profile = before;
        EXPECT_EQ(errorOf(sim::setDeviceSetting(profile, c.key, c.value)), std::nullopt);
        nlohmann::json expected = before;
        // A merge patch leaves the fields it doesn't name alone but replaces an array whole, so a
        // case has to write out the full list it expects, including what was there before.
        expected.merge_patch(nlohmann::json::parse(c.changed));
        EXPECT_EQ(nlohmann::json(profile), expected);
    }
}

TEST(DeviceSettingsTest, AReleaseIsWrittenAsGuardsWriteIt) {
    // Parts left out are filled up and a last part of zero is dropped: 9 becomes 9.0 and 9.3.0
    // becomes 9.3, so that one release has one spelling.
    const std::pair<const char*, const char*> cases[] = {
        {"9", "9.0"}, {"9.3.0", "9.3"}, {"10.2", "10.2"}, {"13", "13.0"}};
    for (const auto& [written, release] : cases) {
        SCOPED_TRACE(written);
        DeviceProfile profile;
        EXPECT_EQ(errorOf(sim::setDeviceSetting(profile, "ios", written)), std::nullopt);
        EXPECT_EQ(profile.release, release);
        // Looked up under the normal spelling, not the one written. The result is dereferenced
        // unchecked, so a case added here must name a release the table knows.
        EXPECT_EQ(profile.cfVersion, *DeviceProfile::versionForRelease(release));
    }
}

// The error a refused setting names: in full, or (a number out of its range or no number) as
// "KEY= takes a ..., not 'VALUE'".
struct RefusedCase {
    const char* key;
    const char* value;
    // An entry of {} makes this nullopt, which is not the same as an empty string: that would be
    // compared as the full error.
    std::optional<std::string> error;
};

TEST(DeviceSettingsTest, ARefusedSettingSaysWhatIsWrongAndLeavesTheProfileAsItWas) {
    // The case of 99 spells out the releases of the table where the other ios cases ask
    // Release::tableKnows(), so a release added to the table has to be added here too. 8.5 is well
    // formed but not in the table, and must not be taken as 8.4. The words nan and inf are there
    // because common number parsers read them as numbers.
    const RefusedCase cases[] = {
        {"ios", "8.5", "ios= takes a release, not '8.5'; " + sim::Release::tableKnows()},
        {"ios", "", "ios= takes a release, not ''; " + sim::Release::tableKnows()},
        {"ios", "99",
         "ios= takes a release, not '99'; the profile table knows 5.0, 6.0, 6.1, "
         "7.0, 7.1, 8.0, 8.1, 8.2, 8.3, 8.4, 9.0, 9.1, 9.2, 9.3, 10.0, 10.2, 10.3, "
         "11.0, 11.1, 11.2, 11.3, 12.0, 12.1, 13.0"},
        {"ios", ">=9", "ios= takes a release, not '>=9'; " + sim::Release::tableKnows()},
        {"screen", "375", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '375'"},
        {"screen", "0x667", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '0x667'"},
        {"screen", "375x", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '375x'"},
        {"screen", "0x1", "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '0x1'"},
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
        {"cf", "abc", {}},
        {"cf", "0", {}},
        {"cf", "nan", {}},
        {"cf", "inf", {}},
        {"cf", "1240.1x", {}},
        {"scale", "-1", {}},
        {"scale", "11", {}},
        {"orientation", "0", {}},
        {"orientation", "7", {}},
        {"brightness", "1e9", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        DeviceProfile profile;
        auto error = errorOf(sim::setDeviceSetting(profile, c.key, c.value));
        // Stops at a setting taken by mistake, since the lines below dereference the error.
        ASSERT_TRUE(error.has_value());
        if (c.error) {
            EXPECT_EQ(*error, *c.error);
        } else {
            // Only the frame of the message is held fast: for scale=11 it starts with "scale=
            // takes a" and ends with "not '11'", while the range named in between is left open.
            EXPECT_TRUE(error->starts_with(std::string(c.key) + "= takes a")) << *error;
            EXPECT_TRUE(error->ends_with(std::string("not '") + c.value + "'")) << *error;
        }
        // Compared with a new profile, so that a value carried out in part before it was refused
        // shows, such as a width stored from "375x".
        EXPECT_EQ(nlohmann::json(profile), nlohmann::json(DeviceProfile{}));
    }
}

TEST(DeviceSettingsTest, ReleaseNamesSetTheCoreFoundationVersion) {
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
    // A number is kept as given, not moved to a release near it: 1240.09 lies just below the
    // 1240.10 of 9.0.
    DeviceProfile raw;
    ASSERT_EQ(errorOf(sim::setDeviceSetting(raw, "cf", "1240.09")), std::nullopt);
    EXPECT_EQ(raw.cfVersion, 1240.09);
}

TEST(DeviceSettingsTest, TheScreenIsHeldUprightAndTheInterfaceFollowsOnlyUprightOrSideways) {
    DeviceProfile profile;
    // Given sideways on purpose: the smaller side becomes the width, so 1024x768 is held as 768 by
    // 1024.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "screen", "1024x768")), std::nullopt);
    EXPECT_EQ(profile.screenWidth, 768);
    EXPECT_EQ(profile.screenHeight, 1024);
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "orientation", "3")), std::nullopt);
    EXPECT_EQ(profile.orientation, 3);
    EXPECT_EQ(profile.interfaceOrientation, 3);
    // Face up and face down say nothing about which way the interface should stand.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "orientation", "5")), std::nullopt);
    EXPECT_EQ(profile.orientation, 5);
    // Still the 3 of the setting before, so orientation=5 moved the device alone.
    EXPECT_EQ(profile.interfaceOrientation, 3);
}

TEST(DeviceSettingsTest, MissingAndPresentOverrideTheReleaseAndTheLaterOneWins) {
    DeviceProfile profile;
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "ios", "9.3")), std::nullopt);
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "missing", "SBBrightnessController,UIDevice")),
              std::nullopt);
    // Names a class of its own, so the two marked missing above have to stay missing.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "present", "SBAwayController")), std::nullopt);
    EXPECT_FALSE(profile.classExists("SBBrightnessController"));
    EXPECT_FALSE(profile.classExists("UIDevice"));
    EXPECT_TRUE(profile.classExists("SBAwayController"));
    // UIDevice and SBAwayController now trade places. SBBrightnessController is named by neither
    // call and must still be missing afterwards, which shows that a setting adds to its list and
    // does not replace it.
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "present", "UIDevice")), std::nullopt);
    ASSERT_EQ(errorOf(sim::setDeviceSetting(profile, "missing", "SBAwayController")), std::nullopt);
    EXPECT_TRUE(profile.classExists("UIDevice"));
    EXPECT_FALSE(profile.classExists("SBAwayController"));
    EXPECT_FALSE(profile.classExists("SBBrightnessController"));
}

} // namespace
