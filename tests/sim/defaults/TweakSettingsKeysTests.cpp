/*
 * Holds sim::TweakSettingsKeys to the constants of the halvio namespace, and checks what it says
 * about single keys. The first test compares the domain, the disable prefix, the key names and the
 * notifications as whole sets, so a name added on one side alone fails it. The second asks about
 * keys that are misspelt, unknown or prefixed, and expects either a refusal with a hint or the
 * type flag to write the key with.
 */
#include <defaults/TweakSettingsKeys.h>

#include <Core/SettingsKeys.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using sim::TweakSettingsKeys;

// A set drops order and repeats, so the comparison is of membership only: a key listed twice would
// not show here.
std::set<std::string> names() {
    std::set<std::string> all;
    for (const auto& key : TweakSettingsKeys::keys())
        all.insert(key.name);
    return all;
}

// halvio's statement of the tweak's keys is the deliverables' own.
TEST(TweakSettingsKeysTest, AreTheKeysAndNotificationsTheDeliverablesUse) {
    using namespace halvio;
    EXPECT_EQ(std::string(TweakSettingsKeys::kDomain), kSettingsDomain);
    EXPECT_EQ(std::string(TweakSettingsKeys::kDisablePrefix), kDisablePrefix);
    EXPECT_EQ(names(),
              (std::set<std::string>{kEnabledKey, kAutoDismissKey, kDismissTimeKey, kAlertStyleKey,
                                     kSetAlphaKey, kLandscapeKey, kLumaStepKey, kIncrementKey,
                                     kForceModeKey, std::string(kDisablePrefix) + "BUNDLEID"}));
    // Both calls must give the same container, since begin and end taken from two copies would not
    // form a range.
    EXPECT_EQ(std::set<std::string>(TweakSettingsKeys::notifications().begin(),
                                    TweakSettingsKeys::notifications().end()),
              (std::set<std::string>{kPreferenceChangedNotification, kSwitchOnNotification,
                                     kSwitchOffNotification}));
}

TEST(TweakSettingsKeysTest, AKeyNothingReadsIsAnsweredWithTheNearestOrEvery) {
    const std::pair<const char*, const char*> cases[] = {
        {"lumastep", "wrote the key 'lumastep', which nothing reads in com.tovalde.halviopro; "
                     "did you mean 'lumaStep'?"},
        {"increment", "did you mean 'Increment'?"},
        {"dismisTime", "did you mean 'dismissTime'?"},
        {"HVDisabled-com.example.game", "did you mean 'HVDisable-com.example.game'?"},
        {"colour", "a key read is one of enabled, autoDismiss, dismissTime, alertStyle, setAlpha, "
                   "landscape, lumaStep, Increment, forceMode or HVDisable-BUNDLEID"},
    };
    for (const auto& [key, said] : cases) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(TweakSettingsKeys::read(key));
        // The text is searched for, not compared whole, so a case may state only the part of the
        // message that matters to it.
        EXPECT_NE(TweakSettingsKeys::unreadKey(key).find(said), std::string::npos)
            << TweakSettingsKeys::unreadKey(key);
    }
    for (const char* key : {"lumaStep", "Increment", "HVDisable-com.example.game", "enabled"})
        EXPECT_TRUE(TweakSettingsKeys::read(key)) << key;
    // The prefix with no bundle identifier after it is not a key.
    EXPECT_FALSE(TweakSettingsKeys::read("HVDisable-"));
    EXPECT_EQ(TweakSettingsKeys::typeFlagOf("alertStyle"), "-int");
    EXPECT_EQ(TweakSettingsKeys::typeFlagOf("HVDisable-com.x"), "-bool");
}

} // namespace
