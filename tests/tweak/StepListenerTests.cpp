#include "springboard/DeviceFixture.h"

#include <Activator/LAActivator.h>
#include <Foundation/NSData.h>
#include <Device/FileLayer.h>
#include <GraphicsServices/GraphicsServices.h>

struct StepCase {
    const char* name;
    const char* listener;
    bool forceMode;
    float level;
    std::vector<float> levels;
    friend void PrintTo(const StepCase& step, std::ostream* out) { *out << step.name; }
};

class StepTest : public SpringBoardTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, SetsTheTargetUnclampedThenCorrectsALevelThatStoodAtTheEnd) {
    const auto& step = GetParam();
    profile.brightness = step.level;
    setSetting("lumaStep", boolean(true));
    setSetting("forceMode", boolean(step.forceMode));
    boot();
    EXPECT_EQ(send(step.listener), true);
    EXPECT_EQ(levels(), step.levels);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, StepTest,
    ::testing::Values(StepCase{"Up", SpringBoardTest::kUp, false, 0.5f, {0.5f + 0.05f}},
                      StepCase{"UpForced", SpringBoardTest::kUp, true, 0.5f, {0.5f + 5 * 0.05f}},
                      StepCase{"Down", SpringBoardTest::kDown, false, 0.5f, {0.5f - 0.05f}},
                      StepCase{"DownForced", SpringBoardTest::kDown, true, 0.5f,
                               {0.5f + -5 * 0.05f}},
                      StepCase{"UpFromTheTop", SpringBoardTest::kUp, false, 1.0f, {1.05f, 1.0f}},
                      StepCase{"UpNearTheTop", SpringBoardTest::kUp, false, 0.98f, {0.98f + 0.05f}},
                      StepCase{"DownFromTheBottom", SpringBoardTest::kDown, false, 0.0f,
                               {-0.05f, 0.0f}},
                      StepCase{"UpFromBeyondTheTop", SpringBoardTest::kUp, false, 1.3f,
                               {1.3f + 0.05f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpringBoardTest, StepListenersStandDownUntilLumaStepIsOn) {
    boot();
    EXPECT_EQ(send(kUp), false);
    EXPECT_EQ(send(kDown), false);
    EXPECT_TRUE(levels().empty());
}

TEST_F(SpringBoardTest, EnabledFalseInTheFileStopsTheStepWhileAbsentLetsItThrough) {
    setSetting("lumaStep", boolean(true));
    setSetting("enabled", boolean(false));
    boot();
    EXPECT_EQ(send(kUp), false);
    EXPECT_TRUE(levels().empty());
    // "enabled" is read from the file at every event, with no notification needed.
    removeSetting("enabled");
    EXPECT_EQ(send(kUp), true);
    EXPECT_EQ(levels().size(), 1u);
}

TEST_F(SpringBoardTest, SettingsTakeEffectAtThePreferenceChangedNotification) {
    boot();
    setSetting("lumaStep", boolean(true));
    setSetting("Increment", real(0.1));
    EXPECT_EQ(send(kUp), false) << "the snapshot changes only at a load";
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true);
    EXPECT_FLOAT_EQ(level(), 0.6f);
    removeSetting("Increment");
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true);
    EXPECT_FLOAT_EQ(level(), 0.65f);
}

TEST_F(SpringBoardTest, OnIOS8TheLevelBeforeTheStepIsStoredInSpringBoardsPreferences) {
    profile.setRelease("8.2");
    setSetting("lumaStep", boolean(true));
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kSpringBoardPreferences, "garbage"));
    boot();
    EXPECT_EQ(send(kUp), true);
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->count(), 1u) << "an unreadable file is replaced";
    EXPECT_EQ(platform::FileLayer::readFile(std::string(kSpringBoardPreferences) + ".unreadable"),
              "garbage")
        << "and its bytes are kept beside it";
    EXPECT_EQ(stored->objectForKey("SBBacklightLevel2")->floatValue(), 0.5f);
    ASSERT_EQ(platform::GraphicsServices::signals().size(), 1u);
    EXPECT_EQ(platform::GraphicsServices::signals()[0].applicationID, "com.apple.springboard");
    EXPECT_EQ(platform::GraphicsServices::signals()[0].key, "SBEnableALS");
}

TEST_F(SpringBoardTest, OnIOS8TheOtherKeysOfSpringBoardsPreferencesAreKept) {
    profile.setRelease("8.0");
    setSetting("lumaStep", boolean(true));
    auto existing = NSMutableDictionary::dictionary();
    existing->setObjectForKey(string("kept"), "SBOtherKey");
    existing->writeToFileAtomically(kSpringBoardPreferences, true);
    boot();
    send(kDown);
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->objectForKey("SBOtherKey"));
    EXPECT_TRUE(stored->objectForKey("SBBacklightLevel2"));
}

class OutsideIOS8Test : public SpringBoardTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutsideIOS8Test, SpringBoardsPreferencesAreNeverTouched) {
    profile.setRelease(GetParam());
    setSetting("lumaStep", boolean(true));
    boot();
    send(kUp);
    send(kDown);
    EXPECT_EQ(levels().size(), 2u);
    EXPECT_FALSE(platform::FileLayer::fileExists(kSpringBoardPreferences));
    EXPECT_TRUE(platform::GraphicsServices::signals().empty());
}

INSTANTIATE_TEST_SUITE_P(Releases, OutsideIOS8Test, ::testing::Values("7.1", "9.0", "11.0"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return "iOS" + name;
                         });

TEST_F(SpringBoardTest, StepListenersDescribeThemselvesByTheNameAsked) {
    boot();
    auto activator = LAActivator::sharedInstance();
    auto listener = activator->listenerForName(kDown);
    ASSERT_TRUE(listener);
    EXPECT_EQ(listener->activatorRequiresLocalizedTitleForListenerName(activator.get(), kUp),
              "Brightness Up");
    EXPECT_EQ(listener->activatorRequiresLocalizedDescriptionForListenerName(activator.get(), kUp),
              "Turns the screen brightness up.");
    for (const char* other : {kDown, "com.example.other"}) {
        EXPECT_EQ(listener->activatorRequiresLocalizedTitleForListenerName(activator.get(), other),
                  "Brightness Down");
        EXPECT_EQ(
            listener->activatorRequiresLocalizedDescriptionForListenerName(activator.get(), other),
            "Turns the screen brightness down.");
        EXPECT_EQ(listener->activatorRequiresLocalizedGroupForListenerName(activator.get(), other),
                  "Halvio Pro2");
    }
}

TEST_F(SpringBoardTest, StepListenerIconsArePickedByExactScale) {
    boot();
    auto activator = LAActivator::sharedInstance();
    auto listener = activator->listenerForName(kUp);
    auto iconFor = [&](double scale) {
        double asked = scale;
        auto data = listener->activatorRequiresSmallIconDataForListenerNameScale(activator.get(),
                                                                               kUp, &asked);
        EXPECT_EQ(asked, scale) << "the scale is read, never written";
        return data;
    };
    auto fileOf = [](const char* name) {
        return NSData::dataWithContentsOfFile(
            std::string("/Library/PreferenceBundles/HalvioPro2.bundle/") + name);
    };
    EXPECT_TRUE(iconFor(1.0)->isEqual(*fileOf("HVIcon.png")));
    EXPECT_TRUE(iconFor(2.0)->isEqual(*fileOf("HVIcon@2x.png")));
    for (double scale : {3.0, 1.5, 0.0})
        EXPECT_TRUE(iconFor(scale)->isEqual(*fileOf("HVIcon@3x.png"))) << scale;
    platform::FileLayer::removeFile("/Library/PreferenceBundles/HalvioPro2.bundle/HVIcon@3x.png");
    EXPECT_EQ(iconFor(3.0), nullptr);
}

TEST_F(SpringBoardTest, StartUpRegistersBothStepListeners) {
    boot();
    auto names = LAActivator::sharedInstance()->availableListenerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), kUp), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), kDown), names.end());
}
