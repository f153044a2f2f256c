/*
 * Boots a test device and sends it brightness Up and Down events, then compares what came of them:
 * the levels set, the preference file written, the signals raised, and the texts and icons the
 * listeners answer with. A test prepares the device profile and the settings, calls boot(), then
 * send(), whose result tells whether the event was handled, and at last reads levels(), the files
 * or platform::Recorder. The order matters: "lumaStep" and "Increment" written after boot() wait
 * for the preference-changed notification, while "enabled" is read at the event itself.
 * Parameterised suites keep inputs and expected results together in one small struct per case.
 */
#include "springboard/DeviceFixture.h"

#include <Activator/LAActivator.h>
#include <Device/FileLayer.h>
#include <Device/FrontApplication.h>
#include <Device/Recorder.h>
#include <Foundation/NSData.h>
#include <GraphicsServices/GraphicsServices.h>

#include <algorithm>
#include <tuple>

// The level is what the device reads before the event; levels is the whole sequence of writes
// expected from that one event, in order, so a second entry is the correction that follows the
// step.
struct StepCase {
    const char* name;
    const char* listener;
    bool forceMode;
    float level;
    std::vector<float> levels;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case by name;
    // without it a failure would show the struct as raw bytes.
    friend void PrintTo(const StepCase& step, std::ostream* out) { *out << step.name; }
};

class StepTest : public SpringBoardTest, public ::testing::WithParamInterface<StepCase> {};

// The target is written as computed, even outside 0 to 1. A second write, back to the limit,
// follows only when the level before the step already stood at or past the end the step heads for.
TEST_P(StepTest, SetsTheTargetUnclampedThenCorrectsALevelThatStoodAtTheEnd) {
    const auto& step = GetParam();
    profile.brightness = step.level;
    setSetting("lumaStep", boolean(true));
    setSetting("forceMode", boolean(step.forceMode));
    boot();
    EXPECT_EQ(send(step.listener), true);
    // The whole vector is compared, so a missing correction, an extra write or a changed order
    // fails as surely as a wrong level.
    EXPECT_EQ(levels(), step.levels);
}

// EXPECT_EQ allows no rounding, so the expected levels repeat the step's float arithmetic instead
// of giving a rounded literal. Forced mode takes five increments at once: 0.5 goes to 0.75 rather
// than 0.55. From 0.98 the target 1.03 passes the top and stays uncorrected, because the level
// before it was still below 1. From 1.3 the writes are 1.35 and then 1.0.
INSTANTIATE_TEST_SUITE_P(
    Steps, StepTest,
    ::testing::Values(
        StepCase{"Up", SpringBoardTest::kUp, false, 0.5f, {0.5f + 0.05f}},
        StepCase{"UpForced", SpringBoardTest::kUp, true, 0.5f, {0.5f + 5 * 0.05f}},
        StepCase{"Down", SpringBoardTest::kDown, false, 0.5f, {0.5f - 0.05f}},
        StepCase{"DownForced", SpringBoardTest::kDown, true, 0.5f, {0.5f + -5 * 0.05f}},
        StepCase{"UpFromTheTop", SpringBoardTest::kUp, false, 1.0f, {1.05f, 1.0f}},
        StepCase{"UpNearTheTop", SpringBoardTest::kUp, false, 0.98f, {0.98f + 0.05f}},
        StepCase{"DownFromTheBottom", SpringBoardTest::kDown, false, 0.0f, {-0.05f, 0.0f}},
        StepCase{"UpFromBeyondTheTop", SpringBoardTest::kUp, false, 1.3f, {1.3f + 0.05f, 1.0f}}),
    [](const auto& info) { return std::string(info.param.name); });

// No setting is written here, so this pins the default: an absent "lumaStep" counts as off, and a
// refused event answers false and sets no level.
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
    // One entry after two events: the refused one added nothing, and the accepted one made a
    // single write.
    EXPECT_EQ(levels().size(), 1u);
}

TEST_F(SpringBoardTest, SettingsTakeEffectAtThePreferenceChangedNotification) {
    boot();
    setSetting("lumaStep", boolean(true));
    setSetting("Increment", real(0.1));
    // Both settings are already in the file here, so a true result would mean the event had read
    // "lumaStep" from the file instead of from the loaded snapshot.
    EXPECT_EQ(send(kUp), false) << "the snapshot changes only at a load";
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true);
    // The step now adds the stored 0.1, taking 0.5 to 0.6. The comparison tolerates rounding
    // because the increment was stored as a double.
    EXPECT_FLOAT_EQ(level(), 0.6f);
    removeSetting("Increment");
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true);
    // With the key gone the load falls back to the default increment of 0.05 and does not keep the
    // earlier 0.1, so 0.6 becomes 0.65.
    EXPECT_FLOAT_EQ(level(), 0.65f);
}

namespace {

enum class SpringBoardFile { None, Unreadable, OtherKeys };

struct Release {
    const char* name;
    bool iOS8;
};

// SpringBoard's preference file before boot: absent, not a list, or a list of its own keys.
void prepareSpringBoardPreferences(SpringBoardFile file) {
    if (file == SpringBoardFile::Unreadable) {
        // A failed ASSERT leaves only this helper, not the test that called it; the test then runs
        // on without the intended file.
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(
            SpringBoardTest::kSpringBoardPreferences, "garbage"));
    }
    if (file == SpringBoardFile::OtherKeys) {
        auto existing = NSMutableDictionary::dictionary();
        existing->setObjectForKey(string("kept"), "SBOtherKey");
        ASSERT_TRUE(
            existing->writeToFileAtomically(SpringBoardTest::kSpringBoardPreferences, true));
    }
}

const char* fileName(SpringBoardFile file) {
    // Indexed by the enumerator's value, so the order must match SpringBoardFile; a new enumerator
    // needs a name at the same position.
    constexpr const char* names[] = {"NoFile", "UnreadableFile", "OtherKeys"};
    return names[static_cast<int>(file)];
}

// Turns "8.2" into "iOS8_2", since a dot is not accepted in a GoogleTest parameter name. The
// string is taken by value because it is changed in place.
std::string releaseName(std::string release) {
    std::replace(release.begin(), release.end(), '.', '_');
    return "iOS" + release;
}

// Overloads for the test parameters must stay in the namespace of their types, or GoogleTest's
// unqualified call will not find them.
void PrintTo(const Release& release, std::ostream* out) {
    *out << "iOS " << release.name;
}
void PrintTo(SpringBoardFile file, std::ostream* out) {
    *out << fileName(file);
}

} // namespace

class SpringBoardPreferencesTest
    : public SpringBoardTest,
      public ::testing::WithParamInterface<std::tuple<Release, SpringBoardFile>> {};

// On iOS 8 SpringBoard keeps its own record of the level: each step stores the level read
// before it, not the target, and keeps the file's other keys. On any other release the file is
// never touched, whatever it holds.
TEST_P(SpringBoardPreferencesTest, OnlyIOS8StepsStoreTheLevelBeforeTheStep) {
    const auto& [release, file] = GetParam();
    profile.setRelease(release.name);
    setSetting("lumaStep", boolean(true));
    prepareSpringBoardPreferences(file);
    // Taken before boot(), so the later comparison also catches a write made during start-up, not
    // just one made by a step.
    const auto before = platform::FileLayer::readFile(kSpringBoardPreferences);
    boot();
    EXPECT_EQ(send(kUp), true);
    EXPECT_EQ(levels().size(), 1u);
    if (!release.iOS8) {
        // A second step in the other direction, so that both listeners are covered before the file
        // is compared with its earlier content.
        send(kDown);
        EXPECT_EQ(platform::FileLayer::readFile(kSpringBoardPreferences), before);
        EXPECT_FALSE(
            platform::FileLayer::fileExists(std::string(kSpringBoardPreferences) + ".unreadable"));
        EXPECT_TRUE(platform::Recorder::shared().signals().empty());
        // What follows holds for iOS 8 alone; on the other releases the stored dictionary need not
        // exist.
        return;
    }
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->objectForKey("SBBacklightLevel2"));
    // The step went from 0.5 to 0.55, and 0.5 is what must be stored. Finding 0.55 here would mean
    // the target had been saved.
    EXPECT_EQ(stored->objectForKey("SBBacklightLevel2")->floatValue(), 0.5f);
    // The level's key stands alone in a file that was absent or unreadable, and beside
    // "SBOtherKey" in one that could be read.
    EXPECT_EQ(stored->count(), file == SpringBoardFile::OtherKeys ? 2u : 1u);
    if (file == SpringBoardFile::OtherKeys) {
        EXPECT_TRUE(stored->objectForKey("SBOtherKey"));
    }
    if (file == SpringBoardFile::Unreadable) {
        EXPECT_EQ(
            platform::FileLayer::readFile(std::string(kSpringBoardPreferences) + ".unreadable"),
            "garbage")
            << "an unreadable file is replaced, and its bytes are kept beside it";
    }
    // An ASSERT, because the next lines index the first signal and must not run on an empty list.
    ASSERT_EQ(platform::Recorder::shared().signals().size(), 1u);
    EXPECT_EQ(platform::Recorder::shared().signals()[0].applicationID, "com.apple.springboard");
    EXPECT_EQ(platform::Recorder::shared().signals()[0].key, "SBEnableALS");

    // The second step tells "level before" from "starting level": the device now stands at 0.55,
    // so the stored value has to move from 0.5 to 0.55 although this step goes back down. It also
    // raises a signal of its own, making two.
    EXPECT_EQ(send(kDown), true);
    stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->objectForKey("SBBacklightLevel2")->floatValue(), 0.5f + 0.05f);
    EXPECT_EQ(platform::Recorder::shared().signals().size(), 2u);
}

// Six releases times three file states give 18 cases. 7.1 and 9.0 stand on either side of iOS 8,
// so a check that merely asks for "8 or later" fails. Names join both parts, as in "iOS8_0NoFile".
INSTANTIATE_TEST_SUITE_P(
    ReleasesAndFiles, SpringBoardPreferencesTest,
    ::testing::Combine(::testing::Values(Release{"7.1", false}, Release{"8.0", true},
                                         Release{"8.2", true}, Release{"8.4", true},
                                         Release{"9.0", false}, Release{"11.0", false}),
                       ::testing::Values(SpringBoardFile::None, SpringBoardFile::Unreadable,
                                         SpringBoardFile::OtherKeys)),
    [](const auto& info) {
        return releaseName(std::get<0>(info.param).name) + fileName(std::get<1>(info.param));
    });

enum class StandDown { LumaStepOff, EnabledFalse, ApplicationListed };

std::string standDownName(StandDown reason) {
    // The order must follow StandDown, whose value is the index.
    constexpr const char* names[] = {"LumaStepOff", "EnabledFalse", "ApplicationListed"};
    return names[static_cast<int>(reason)];
}

void PrintTo(StandDown reason, std::ostream* out) {
    *out << standDownName(reason);
}

class UnhandledStepTest : public SpringBoardTest,
                          public ::testing::WithParamInterface<StandDown> {};

// A step that is not taken is not stored either, even on iOS 8.
TEST_P(UnhandledStepTest, OnIOS8AStepNotTakenWritesNothing) {
    profile.setRelease("8.2");
    // "lumaStep" is on for the other two reasons, so each case has a single cause for the refusal.
    setSetting("lumaStep", boolean(GetParam() != StandDown::LumaStepOff));
    if (GetParam() == StandDown::EnabledFalse)
        setSetting("enabled", boolean(false));
    if (GetParam() == StandDown::ApplicationListed)
        setSetting("HVDisable-com.example.listed", boolean(true));
    boot();
    // The application comes to the front in all three cases, but only ApplicationListed has an
    // entry for it.
    platform::FrontApplication::shared().change("com.example.listed");
    settle();
    EXPECT_EQ(send(kUp), false);
    EXPECT_EQ(send(kDown), false);
    EXPECT_TRUE(levels().empty());
    // The file was never prepared here, so its existence alone would prove a write, by start-up or
    // by a refused step.
    EXPECT_FALSE(platform::FileLayer::fileExists(kSpringBoardPreferences));
    EXPECT_TRUE(platform::Recorder::shared().signals().empty());
}

INSTANTIATE_TEST_SUITE_P(Reasons, UnhandledStepTest,
                         ::testing::Values(StandDown::LumaStepOff, StandDown::EnabledFalse,
                                           StandDown::ApplicationListed),
                         [](const auto& info) { return standDownName(info.param); });

TEST_F(SpringBoardTest, StepListenersDescribeThemselvesByTheNameAsked) {
    boot();
    auto activator = LAActivator::sharedInstance();
    // The Down listener is fetched on purpose and then asked about both names: the answer depends
    // on the name passed in, not on the name the object was found under. Any name other than kUp
    // gets the Down texts, even one that was never registered.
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

struct IconCase {
    const char* label;
    const char* listener;
    double scale;
    // The bundle file whose bytes the listener must return for this scale.
    std::string file;
    // "WindowScale1_5"
    std::string name() const {
        // std::to_string writes six decimals, so 1.5 gives "1.500000" and the first three
        // characters give "1.5". That works while the scale has one digit before the point and
        // differs within one decimal; otherwise names would be cut wrongly or collide.
        std::string scaleName = std::to_string(scale).substr(0, 3);
        std::replace(scaleName.begin(), scaleName.end(), '.', '_');
        return std::string(label) + "Scale" + scaleName;
    }
    friend void PrintTo(const IconCase& icon, std::ostream* out) { *out << icon.name(); }
};

// Every listener at every scale of interest, with the file it must answer with.
std::vector<IconCase> iconCases() {
    // Up and Down share one icon, while the window listener has its own.
    const std::tuple<const char*, const char*, const char*> listeners[] = {
        {"Window", SpringBoardTest::kWindow, "HVPIcon"},
        {"Up", SpringBoardTest::kUp, "HVIcon"},
        {"Down", SpringBoardTest::kDown, "HVIcon"}};
    // Only exactly 1.0 and 2.0 have files of their own; the rest falls to the 3x file, including
    // 1.5 between them and 0.0.
    const std::pair<double, const char*> scales[] = {
        {1.0, ".png"}, {2.0, "@2x.png"}, {3.0, "@3x.png"}, {1.5, "@3x.png"}, {0.0, "@3x.png"}};
    std::vector<IconCase> cases;
    for (const auto& [label, listener, base] : listeners)
        for (const auto& [scale, suffix] : scales)
            cases.push_back({label, listener, scale, std::string(base) + suffix});
    return cases;
}

class ListenerIconTest : public SpringBoardTest, public ::testing::WithParamInterface<IconCase> {
  protected:
    // Passes the scale by address, as the listener method takes it, and gives null for a name that
    // is not registered, so callers check the result before using it.
    Ref<NSData> iconFor(const char* listener, double scale) {
        auto activator = LAActivator::sharedInstance();
        auto registered = activator->listenerForName(listener);
        return registered ? registered->activatorRequiresSmallIconDataForListenerNameScale(
                                activator.get(), listener, &scale)
                          : nullptr;
    }
    static Ref<NSData> fileOf(const std::string& name) {
        return NSData::dataWithContentsOfFile("/Library/PreferenceBundles/HalvioPro2.bundle/" +
                                              name);
    }
};

// Each listener answers with its own icon files, picked by the exact scale.
TEST_P(ListenerIconTest, TheIconIsTheListenersOwnFileForTheScale) {
    const auto& icon = GetParam();
    boot();
    auto data = iconFor(icon.listener, icon.scale);
    auto file = fileOf(icon.file);
    // Both are checked before the comparison, which dereferences them; a missing bundle file stops
    // the test here.
    ASSERT_TRUE(file);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->isEqual(*file));
}

INSTANTIATE_TEST_SUITE_P(ListenersAndScales, ListenerIconTest, ::testing::ValuesIn(iconCases()),
                         [](const auto& info) { return info.param.name(); });

// A plain TEST_F on a parameterised fixture has no parameter, so its body must not call
// GetParam(). The files go after boot(), so the listeners may not answer from icons loaded at
// start-up, and no other scale's file may stand in.
TEST_F(ListenerIconTest, AMissingIconFileGivesNoIcon) {
    boot();
    ASSERT_TRUE(platform::FileLayer::removeFile(
        "/Library/PreferenceBundles/HalvioPro2.bundle/HVIcon@3x.png"));
    ASSERT_TRUE(platform::FileLayer::removeFile(
        "/Library/PreferenceBundles/HalvioPro2.bundle/HVPIcon@3x.png"));
    for (const char* listener : {kWindow, kUp, kDown})
        EXPECT_EQ(iconFor(listener, 3.0), nullptr) << listener;
}

TEST_F(SpringBoardTest, StartUpRegistersBothStepListeners) {
    boot();
    auto names = LAActivator::sharedInstance()->availableListenerNames();
    EXPECT_NE(std::find(names.begin(), names.end(), kUp), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), kDown), names.end());
}

struct MissingClassCase {
    const char* name;
    const char* missing;
    std::vector<float> levels;
    friend void PrintTo(const MissingClassCase& c, std::ostream* out) { *out << c.name; }
};

class MissingBacklightClassTest : public SpringBoardTest,
                                  public ::testing::WithParamInterface<MissingClassCase> {};

// A release without one of the private classes gets what a message to nothing gives: no
// reading is a level of 0, and no brightness controller sets nothing. The step is taken all
// the same.
TEST_P(MissingBacklightClassTest, TheStepGoesOnAsAMessageToNothingWould) {
    // Must precede boot(), so that start-up already runs on a device lacking the class.
    profile.missing.insert(GetParam().missing);
    // A level other than 0, so that the expected 0.05 can come only from a missing reading and not
    // from the real one.
    profile.brightness = 0.5f;
    setSetting("lumaStep", boolean(true));
    boot();
    EXPECT_EQ(send(kUp), true);
    EXPECT_EQ(levels(), GetParam().levels);
}

// Without UIDevice the step counts from 0 and writes 0.05, not 0.55. Without
// SBBrightnessController there is nothing to write through and the list stays empty, yet the event
// is still reported as handled.
INSTANTIATE_TEST_SUITE_P(
    Classes, MissingBacklightClassTest,
    ::testing::Values(MissingClassCase{"WithoutTheReading", "UIDevice", {0.0f + 0.05f}},
                      MissingClassCase{
                          "WithoutTheBrightnessController", "SBBrightnessController", {}}),
    [](const auto& info) { return std::string(info.param.name); });
