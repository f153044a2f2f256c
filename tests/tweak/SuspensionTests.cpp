#include "tweak/OverlayFixture.h"

#include <Device/Device.h>
#include <Device/Recorder.h>
#include <SpringBoard/SpringBoard.h>

#include <algorithm>

#include <vector>

namespace {
constexpr const char* kListed = "com.example.listed";
constexpr const char* kUnlisted = "com.example.unlisted";
} // namespace

// A device with one listed application and the step listeners turned on.
class SuspensionTest : public OverlayTest {
  protected:
    void bootWithListedApp() {
        setSetting(std::string("HVDisable-") + kListed, boolean(true));
        setSetting("lumaStep", boolean(true));
        boot();
    }
    // The three listeners, each given one event: their answers in turn.
    std::vector<bool> sendToAll() {
        std::vector<bool> handled;
        for (const char* name : {kWindow, kUp, kDown})
            handled.push_back(send(name).value_or(false));
        return handled;
    }
};

TEST_F(SuspensionTest, AListedApplicationInFrontClosesTheOverlayAndSuspendsAllThreeListeners) {
    bootWithListedApp();
    send(kWindow);
    ASSERT_TRUE(overlayShown());
    front(kListed);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(sendToAll(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(levels().empty());
    EXPECT_FALSE(overlayShown());
    front(kUnlisted);
    EXPECT_EQ(sendToAll(), (std::vector<bool>{true, true, true}));
}

class NoFrontIdentifierTest : public SuspensionTest,
                              public ::testing::WithParamInterface<std::optional<std::string>> {};

// The home screen, or an application without an identifier, is no application: the suspension
// follows the one last seen in front, whose entry is read afresh at the change.
TEST_P(NoFrontIdentifierTest, TheLastApplicationSeenInFrontStillCounts) {
    bootWithListedApp();
    front(kListed);
    send(kWindow);
    front(GetParam());
    EXPECT_EQ(sendToAll(), (std::vector<bool>{false, false, false}));
    front(kUnlisted);
    front(GetParam());
    EXPECT_EQ(sendToAll(), (std::vector<bool>{true, true, true}));
    // Listed in the file alone, with no notification: only a reading of the last application's
    // entry at the change can take it in.
    front(kListed);
    setSetting(std::string("HVDisable-") + kListed, boolean(false));
    front(GetParam());
    EXPECT_EQ(sendToAll(), (std::vector<bool>{true, true, true}));
    setSetting(std::string("HVDisable-") + kListed, boolean(true));
    front(GetParam());
    EXPECT_EQ(sendToAll(), (std::vector<bool>{false, false, false}));
}

INSTANTIATE_TEST_SUITE_P(Fronts, NoFrontIdentifierTest,
                         ::testing::Values(std::nullopt, std::optional<std::string>("")),
                         [](const auto& info) {
                             return info.param ? "ApplicationWithoutIdentifier" : "HomeScreen";
                         });

TEST_F(SuspensionTest, BeforeAnyApplicationCameToTheFrontNothingIsSuspended) {
    bootWithListedApp();
    front(std::nullopt);
    postNotification(kPreferenceChanged);
    EXPECT_EQ(sendToAll(), (std::vector<bool>{true, true, true}));
}

struct LockCase {
    const char* name;
    bool lockControllerPresent;
    bool changeTakesEffect;
    friend void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }
};

class LockedFrontChangeTest : public SuspensionTest,
                              public ::testing::WithParamInterface<LockCase> {};

// Only the lock controller tells a locked device; where the release lacks it, every change
// counts.
TEST_P(LockedFrontChangeTest, AChangeWhileLockedChangesNothing) {
    if (GetParam().lockControllerPresent)
        profile.present.insert("SBAwayController");
    profile.brightness = 1.3f;
    bootWithListedApp();
    send(kWindow);
    platform::Device::mutableProfile().locked = true;
    front(kListed);
    if (GetParam().changeTakesEffect) {
        EXPECT_FALSE(overlayShown());
        EXPECT_EQ(levels(), std::vector<float>{1.0f});
        EXPECT_EQ(send(kUp), false);
    } else {
        EXPECT_TRUE(overlayShown());
        EXPECT_TRUE(levels().empty()) << "no correction either";
        EXPECT_EQ(send(kUp), true);
    }
    EXPECT_EQ(platform::Recorder::shared().originalCalls(), 1)
        << "SpringBoard's own method runs in every case";
}

INSTANTIATE_TEST_SUITE_P(Releases, LockedFrontChangeTest,
                         ::testing::Values(LockCase{"WithLockController", true, false},
                                           LockCase{"WithoutLockController", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SuspensionTest, UnlockedAgainTheNextChangeIsFollowed) {
    profile.present.insert("SBAwayController");
    bootWithListedApp();
    platform::Device::mutableProfile().locked = true;
    front(kListed);
    platform::Device::mutableProfile().locked = false;
    EXPECT_EQ(send(kUp), true);
    front(kListed);
    EXPECT_EQ(send(kUp), false);
}

// The list is edited in Settings, which is then in front: the preference-changed notification
// applies the new entry at once, with no further change of the front application.
TEST_F(SuspensionTest, ListingTheFrontApplicationTakesEffectAtTheNotification) {
    setSetting("lumaStep", boolean(true));
    boot();
    front("com.apple.Preferences");
    setSetting("HVDisable-com.apple.Preferences", boolean(true));
    EXPECT_EQ(send(kUp), true) << "the entry is read only at a change or a notification";
    postNotification(kPreferenceChanged);
    EXPECT_EQ(sendToAll(), (std::vector<bool>{false, false, false}));
    removeSetting("HVDisable-com.apple.Preferences");
    postNotification(kPreferenceChanged);
    EXPECT_EQ(sendToAll(), (std::vector<bool>{true, true, true}));
}

// Listed while it is in front, the application stands the window listener down entirely: the
// event does not even hide an overlay that was shown before.
TEST_F(SuspensionTest, ASuspendedWindowListenerLeavesAShownOverlayShown) {
    boot();
    front("com.apple.Preferences");
    ASSERT_EQ(send(kWindow), true);
    setSetting("HVDisable-com.apple.Preferences", boolean(true));
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kWindow), false);
    EXPECT_TRUE(overlayShown());
    removeSetting("HVDisable-com.apple.Preferences");
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kWindow), false);
    EXPECT_FALSE(overlayShown()) << "unlisted, the event hides it";
}

struct FrontCallsCase {
    const char* release;
    const char* calls;
    int originalCalls;
    friend void PrintTo(const FrontCallsCase& c, std::ostream* out) {
        *out << "iOS " << c.release << " calls " << (*c.calls ? c.calls : "default");
    }
};

class FrontCallsTest : public SuspensionTest,
                       public ::testing::WithParamInterface<FrontCallsCase> {};

// Both methods are hooked; when SpringBoard runs both for one change the handler runs twice,
// to the same end.
TEST_P(FrontCallsTest, EitherHookedMethodOrBothLeaveTheSameEndState) {
    profile.setRelease(GetParam().release);
    if (*GetParam().calls)
        profile.frontCalls = GetParam().calls;
    profile.brightness = 1.3f;
    bootWithListedApp();
    send(kWindow);
    front(kListed);
    EXPECT_EQ(platform::Recorder::shared().originalCalls(), GetParam().originalCalls);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(level(), 1.0f);
    EXPECT_EQ(sendToAll(), (std::vector<bool>{false, false, false}));
}

INSTANTIATE_TEST_SUITE_P(Calls, FrontCallsTest,
                         ::testing::Values(FrontCallsCase{"6.1", "", 1},
                                           FrontCallsCase{"9.3", "", 1},
                                           FrontCallsCase{"9.3", "both", 2},
                                           FrontCallsCase{"8.2", "plain", 1}),
                         [](const auto& info) {
                             std::string name = std::string(info.param.release) + info.param.calls;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return "iOS" + name;
                         });

TEST_F(SuspensionTest, AnUnreadableSettingsFileLiftsTheSuspensionAtTheNextChange) {
    bootWithListedApp();
    front(kListed);
    writeSettingsFile("not a property list");
    front(kListed);
    EXPECT_EQ(send(kWindow), true);
}
