/*
 * Drives the brightness overlay through whole showings: a window event toggles it, and the tests
 * look at the window built, the notice given, the timer armed and what the event returns. The
 * release profile and the stored settings are set before boot(), since start-up is what first
 * loads them. A setting changed later reaches the loaded copy through kPreferenceChanged, while
 * "enabled" takes effect without it. Alerts and banners are read from the shared Recorder.
 * Behaviour that depends on the release or on a setting is covered by parameterized suites, each
 * with its table of cases after the test body.
 */
#include "tweak/OverlayFixture.h"

#include <Activator/LAActivator.h>
#include <Device/Recorder.h>
#include <Foundation/NSDate.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UILongPressGestureRecognizer.h>

#include <algorithm>
#include <array>

namespace {

// GoogleTest accepts only letters, digits and underscores in a parameter name, so the dots have to
// go: "8.1" gives "iOS8_1".
std::string releaseName(std::string release) {
    std::replace(release.begin(), release.end(), '.', '_');
    return "iOS" + release;
}

// Flattens a frame to x, y, width, height, so that one EXPECT_EQ compares all four exactly and
// prints them on failure.
std::array<double, 4> sides(CGRect frame) {
    return {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
}

} // namespace

TEST_F(OverlayTest, TheFirstEventShowsTheOverlayAndIsHandledTheSecondHidesItUnhandled) {
    boot();
    EXPECT_EQ(send(kWindow), true);
    EXPECT_TRUE(overlayShown());
    EXPECT_EQ(send(kWindow), false);
    EXPECT_FALSE(overlayShown());
    // The third event shows that hiding also resets the toggle; a flag left set would make this
    // event hide again and return false.
    EXPECT_EQ(send(kWindow), true);
    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(levels().empty()) << "showing and hiding leave the backlight alone";
}

TEST_F(OverlayTest, TheOverlayIsAFaintBlueTouchViewInAKeyWindowTwoAboveAlerts) {
    boot();
    send(kWindow);
    auto window = overlay();
    ASSERT_TRUE(window);
    // The setting passes through a float, and 0.1f widened to double is about 0.1000000015, so an
    // exact comparison with plain 0.1 would fail.
    EXPECT_EQ(window->alpha(), static_cast<double>(0.1f));
    EXPECT_EQ(window->windowLevel(), UIWindowLevelAlert + 2.0);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_EQ(window->backgroundColor()->name(), "yellow");
    // The count is asserted, not merely expected, because the next line reads element 0.
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(window->subviews()[0]->backgroundColor()->name(), "blue");
    ASSERT_EQ(window->gestureRecognizers().size(), 1u);
    // The cast gives null for a recognizer of another class, which the assertion below turns into
    // a failure before the duration is read.
    auto press =
        std::dynamic_pointer_cast<UILongPressGestureRecognizer>(window->gestureRecognizers()[0]);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->minimumPressDuration(), static_cast<double>(0.2f));
    // No "alertStyle" is stored here, so this also fixes the default: neither notice is given.
    EXPECT_TRUE(platform::Recorder::shared().alerts().empty());
    EXPECT_TRUE(platform::Recorder::shared().banners().empty());
}

TEST_F(OverlayTest, EachShowingBuildsAFreshWindowWithTheAlphaLoadedLast) {
    boot();
    send(kWindow);
    // Held across the hiding so that the old window can be compared with the new one and checked
    // to have stayed hidden.
    auto first = overlay();
    send(kWindow);
    // Stored while no overlay is up and loaded by the notification, so the next showing is the
    // first that can use it.
    setSetting("setAlpha", real(0.35));
    postNotification(kPreferenceChanged);
    send(kWindow);
    auto second = overlay();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isHidden());
    EXPECT_EQ(second->alpha(), static_cast<double>(0.35f));
    EXPECT_EQ(second->gestureRecognizers().size(), 1u)
        << "nothing of the earlier showing is reused";
}

struct FrameCase {
    const char* name;
    double cfVersion;
    // As given to profile.orient(): the cases use 1 for portrait, 3 and 4 for landscape.
    int orientation;
    CGRect frame;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in place of
    // its raw bytes.
    friend void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.name; }
};

class OverlayFrameTest : public OverlayTest, public ::testing::WithParamInterface<FrameCase> {};

// From iOS 9 the width is always the shorter side; on iOS 8 the bounds are taken as reported,
// and they follow the interface into landscape.
TEST_P(OverlayFrameTest, WindowAndTouchViewCoverTheScreenAsTheReleaseLaysThemOut) {
    // The number is set directly instead of through setRelease(), because the cases need values on
    // either side of a bound, such as the double just below 1240.1.
    profile.cfVersion = GetParam().cfVersion;
    profile.orient(GetParam().orientation);
    boot();
    send(kWindow);
    auto window = overlay();
    ASSERT_TRUE(window);
    // In landscape 1240.1 must give 375 by 667, while the double just below it gives 667 by 375.
    // The touch view is held to the same frame, so no strip of the window is left uncovered.
    EXPECT_EQ(sides(window->frame()), sides(GetParam().frame));
    ASSERT_EQ(window->subviews().size(), 1u);
    EXPECT_EQ(sides(window->subviews()[0]->frame()), sides(GetParam().frame));
}

// The releases by their CoreFoundation numbers: iOS 8.0 exactly, 8.2, the last number below
// iOS 9, iOS 9.0 exactly (the rule's bound is inclusive), 9.3 and 11.0.
INSTANTIATE_TEST_SUITE_P(
    Releases, OverlayFrameTest,
    ::testing::Values(FrameCase{"IOS8_0Landscape", 1140.1, 3, CGRectMake(0, 0, 667, 375)},
                      FrameCase{"IOS8_2Portrait", 1142.16, 1, CGRectMake(0, 0, 375, 667)},
                      FrameCase{"IOS8_2Landscape", 1142.16, 3, CGRectMake(0, 0, 667, 375)},
                      FrameCase{"JustBelowIOS9Landscape", std::nextafter(1240.1, 0.0), 3,
                                CGRectMake(0, 0, 667, 375)},
                      FrameCase{"IOS9_0Landscape", 1240.1, 3, CGRectMake(0, 0, 375, 667)},
                      FrameCase{"IOS9_3Portrait", 1280.30, 1, CGRectMake(0, 0, 375, 667)},
                      FrameCase{"IOS9_3Landscape", 1280.30, 3, CGRectMake(0, 0, 375, 667)},
                      FrameCase{"IOS11_0Landscape", 1443.0, 4, CGRectMake(0, 0, 375, 667)}),
    [](const auto& info) { return std::string(info.param.name); });

// Below iOS 8 no window is built, yet the listener counts the overlay as shown: the notice is
// given, and the next event takes the hiding half of the toggle.
TEST_F(OverlayTest, BelowIOS8NoWindowIsBuiltYetTheNoticeComesAndTheNextEventHides) {
    profile.setRelease("7.1");
    // With no window to look at, the alert is what shows whether the overlay counts as shown.
    setSetting("alertStyle", integer(2));
    boot();
    EXPECT_EQ(send(kWindow), true);
    EXPECT_TRUE(UIApplication::sharedApplication()->windows().empty());
    auto alert = lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(send(kWindow), false);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_EQ(send(kWindow), true);
    // The dismissed alert stays in the record, so the first and third events make two; the second
    // only hides.
    EXPECT_EQ(platform::Recorder::shared().alerts().size(), 2u);
}

struct TimerCase {
    const char* name;
    const char* release;
    // Empty leaves the key out of the settings, so the default applies; the same goes for
    // dismissTime.
    std::optional<bool> autoDismiss;
    std::optional<double> dismissTime;
    // Seconds from the showing to the closing; empty means that the overlay must stay.
    std::optional<double> closesAfter;
    friend void PrintTo(const TimerCase& c, std::ostream* out) { *out << c.name; }
};

class DismissTimerTest : public OverlayTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(DismissTimerTest, TheOverlayClosesByItselfOnlyBelowIOS9AndOnlyWhenAsked) {
    const auto& c = GetParam();
    profile.setRelease(c.release);
    if (c.autoDismiss)
        setSetting("autoDismiss", boolean(*c.autoDismiss));
    if (c.dismissTime)
        setSetting("dismissTime", real(*c.dismissTime));
    boot();
    send(kWindow);
    if (c.closesAfter) {
        // Brackets the moment from both sides: for 5.0 the overlay is still up at 4.99 and gone at
        // 5.00.
        wait(*c.closesAfter - 0.01);
        EXPECT_TRUE(overlayShown());
        wait(0.01);
        EXPECT_FALSE(overlayShown());
        // Had the timer only hidden the window, this event would count as the hiding one and
        // return false.
        EXPECT_EQ(send(kWindow), true) << "the timer cleared the visible flag";
    } else {
        // Far beyond every dismiss time in the table and the 5 s default, so a timer armed by
        // mistake would have fired.
        wait(600);
        EXPECT_TRUE(overlayShown());
    }
}

// The last case switches autoDismiss on with a time of 1 s and still expects no closing: from iOS
// 9 the release rules the timer out, whatever the settings say.
INSTANTIATE_TEST_SUITE_P(Settings, DismissTimerTest,
                         ::testing::Values(TimerCase{"IOS8Default", "8.2", {}, {}, 5.0},
                                           TimerCase{"IOS8TwoSeconds", "8.0", {}, 2.0, 2.0},
                                           TimerCase{"IOS8AutoDismissOff", "8.4", false, {}, {}},
                                           TimerCase{"IOS9Default", "9.0", {}, {}, {}},
                                           TimerCase{"IOS9AutoDismissOn", "9.3", true, 1.0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The timer fires once: a later showing that arms none of its own stays.
TEST_F(OverlayTest, TheDismissTimerFiresOnce) {
    profile.setRelease("8.2");
    boot();
    ASSERT_EQ(send(kWindow), true);
    wait(5);
    ASSERT_FALSE(overlayShown());
    // Stops the second showing from arming a timer, so a closing during the long wait could come
    // only from the first one; a repeating 5 s timer would fire again at 10 s.
    setSetting("autoDismiss", boolean(false));
    postNotification(kPreferenceChanged);
    ASSERT_EQ(send(kWindow), true);
    wait(600);
    EXPECT_TRUE(overlayShown());
}

// Nothing keeps the timer, so one armed by an earlier showing closes whatever overlay is shown
// when it fires.
TEST_F(OverlayTest, ATimerArmedByAnEarlierShowingClosesALaterOverlay) {
    profile.setRelease("8.2");
    boot();
    send(kWindow);
    // The times from here: the first showing at 0 arms a timer for 5, the overlay hides at 1, and
    // the second showing at 3 arms another for 8. At 5 the first timer closes the second overlay.
    wait(1);
    EXPECT_EQ(send(kWindow), false);
    wait(2);
    EXPECT_EQ(send(kWindow), true);
    auto second = overlay();
    wait(1.99);
    EXPECT_FALSE(second->isHidden());
    wait(0.01);
    EXPECT_TRUE(second->isHidden()) << "closed 5 s after the first showing, 2 s after its own";
    EXPECT_EQ(send(kWindow), true);
    auto third = overlay();
    // The third overlay was shown at 5 and its own timer is due at 10, so a closing at 8 can only
    // come from the second showing's timer.
    wait(3);
    EXPECT_TRUE(third->isHidden()) << "the second showing's timer closes the third overlay";
}

struct NoticeCase {
    const char* name;
    // Wider than the 32 bits that are held, so that the cases can store values whose upper half
    // must be dropped.
    int64_t alertStyle;
    bool alert;
    bool banner;
    friend void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.name; }
};

class NoticeStyleTest : public OverlayTest, public ::testing::WithParamInterface<NoticeCase> {};

// Only the low 32 bits of "alertStyle" are held.
TEST_P(NoticeStyleTest, AlertStyleChoosesTheNotice) {
    setSetting("alertStyle", integer(GetParam().alertStyle));
    boot();
    EXPECT_EQ(send(kWindow), true);
    EXPECT_EQ(platform::Recorder::shared().alerts().size(), GetParam().alert ? 1u : 0u);
    EXPECT_EQ(platform::Recorder::shared().banners().size(), GetParam().banner ? 1u : 0u);
    // The notice is an addition: with any style, known or not, the overlay itself appears.
    EXPECT_TRUE(overlayShown());
}

// 2 + 2^32 is 4294967298, whose low 32 bits are 2, so it gives the alert; 2^32 alone leaves 0 and
// gives nothing. 3 and -1 match neither notice and are not rounded to one.
INSTANTIATE_TEST_SUITE_P(
    Styles, NoticeStyleTest,
    ::testing::Values(NoticeCase{"None", 0, false, false}, NoticeCase{"Banner", 1, false, true},
                      NoticeCase{"Alert", 2, true, false}, NoticeCase{"Three", 3, false, false},
                      NoticeCase{"MinusOne", -1, false, false},
                      NoticeCase{"AlertBeyond32Bits", 2 + (int64_t{1} << 32), true, false},
                      NoticeCase{"BannerBeyond32Bits", 1 + (int64_t{1} << 32), false, true},
                      NoticeCase{"Only32BitsZero", int64_t{1} << 32, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverlayTest, TheAlertNoticeHasATitleAndNoButtonsAndStaysUntilTheOverlayCloses) {
    setSetting("alertStyle", integer(2));
    boot();
    send(kWindow);
    auto alert = lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Enable Brightness Change");
    // nullopt means that no message was set at all, which is not the same as an empty one.
    EXPECT_EQ(alert->message(), std::nullopt);
    EXPECT_EQ(alert->numberOfButtons(), 0u);
    // Without buttons the user has no way to close the alert, so it must neither expire by itself
    // nor outlive the overlay; the wait and the next event check one each.
    wait(600);
    EXPECT_TRUE(alert->isVisible());
    send(kWindow);
    EXPECT_FALSE(alert->isVisible());
    send(kWindow);
    EXPECT_NE(lastAlert(), alert) << "each showing gives a new alert";
    EXPECT_TRUE(lastAlert()->isVisible());
}

class AlertClosingTest : public OverlayTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(AlertClosingTest, EveryWayOfClosingDismissesTheAlertAtTheSameMoment) {
    // From iOS 9 no dismiss timer is armed, so this way of closing needs an older release; the
    // others run on the fixture's own.
    if (GetParam() == Closing::Timer)
        profile.setRelease("8.2");
    setSetting("alertStyle", integer(2));
    boot();
    send(kWindow);
    auto alert = lastAlert();
    ASSERT_TRUE(alert && alert->isVisible());
    close(GetParam());
    EXPECT_FALSE(overlayShown());
    EXPECT_FALSE(alert->isVisible());
    // Exactly one: a closing path that reaches the alert twice would still leave it invisible but
    // count two dismissals.
    EXPECT_EQ(alert->dismissals(), 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, AlertClosingTest,
                         ::testing::Values(Closing::Toggle, Closing::LongPress, Closing::Timer,
                                           Closing::FrontChange),
                         [](const auto& info) { return closingName(info.param); });

// The two calls by which a banner can be posted, compared with the one recorded. Each colon stands
// for an argument, so the first takes three and the second five.
constexpr const char* kThree = "observer:addBulletin:forFeed:";
constexpr const char* kFive = "observer:addBulletin:forFeed:playLightsAndSirens:withReply:";

struct BannerCase {
    const char* release;
    // Empty keeps what setRelease() put in profile.banner5; a value overrides it afterwards.
    std::optional<bool> fiveArgumentCall;
    long feed;
    const char* call;
    // True expects both dates and no default action, false expects the action and neither date.
    bool dated;
    friend void PrintTo(const BannerCase& c, std::ostream* out) {
        *out << "iOS " << c.release << ", banner5="
             << (c.fiveArgumentCall ? (*c.fiveArgumentCall ? "yes" : "no") : "default");
    }
};

class BannerTest : public OverlayTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(BannerTest, TheBannerIsBuiltAndPostedAsTheReleaseExpects) {
    const auto& c = GetParam();
    profile.setRelease(c.release);
    if (c.fiveArgumentCall)
        profile.banner5 = *c.fiveArgumentCall;
    setSetting("alertStyle", integer(1));
    boot();
    // Moves the clock away from start-up, so that a date taken at boot instead of at the showing
    // would be 42 s early. The exact comparison below needs the clock to stand still from here to
    // the event.
    wait(42);
    const double now = NSDate::date()->timeIntervalSinceReferenceDate();
    send(kWindow);
    // A reference to the recorder's own list, so the size checked at the end includes later
    // postings. The element taken from it should not be used after the list grows, as growth may
    // move it.
    const auto& postings = platform::Recorder::shared().banners();
    ASSERT_EQ(postings.size(), 1u);
    const auto& posting = postings[0];
    EXPECT_EQ(posting.title, "Halvio Pro2");
    EXPECT_EQ(posting.message, "Enable Brightness Change Mode");
    EXPECT_EQ(posting.sectionID, "com.apple.Preferences");
    EXPECT_EQ(posting.feed, c.feed);
    EXPECT_EQ(posting.call, c.call);
    EXPECT_EQ(posting.playLightsAndSirens, std::string(c.call) == kFive);
    if (c.dated) {
        ASSERT_TRUE(posting.date && posting.lastInterruptDate);
        EXPECT_EQ(*posting.date, now);
        EXPECT_EQ(*posting.date, *posting.lastInterruptDate);
        EXPECT_FALSE(posting.defaultAction);
    } else {
        EXPECT_FALSE(posting.date);
        EXPECT_FALSE(posting.lastInterruptDate);
        EXPECT_TRUE(posting.defaultAction);
    }
    // The first of these hides and posts nothing; the second shows again and posts the second
    // banner.
    send(kWindow);
    send(kWindow);
    EXPECT_EQ(postings.size(), 2u) << "each showing posts one banner";
}

// The override matters on 8.4, where false turns the call into the three-argument one while the
// feed stays 2. On 9.3 true changes nothing.
INSTANTIATE_TEST_SUITE_P(Releases, BannerTest,
                         ::testing::Values(BannerCase{"8.1", {}, 1, kThree, true},
                                           BannerCase{"8.2", {}, 2, kFive, false},
                                           BannerCase{"8.4", false, 2, kThree, false},
                                           BannerCase{"9.0", {}, 1, kThree, true},
                                           BannerCase{"9.3", true, 1, kThree, true}),
                         [](const auto& info) {
                             const auto& c = info.param;
                             // The suffix tells an overridden case from a default one: 8.4 with
                             // false becomes "iOS8_4FiveNo".
                             return releaseName(c.release) +
                                    (c.fiveArgumentCall
                                         ? (*c.fiveArgumentCall ? "FiveYes" : "FiveNo")
                                         : "");
                         });

TEST_F(OverlayTest, WithoutTheBannerControllerNoBannerComesAndTheOverlayStillShows) {
    // This release's profile has no banner controller; the missing notice must not make the event
    // fail.
    profile.setRelease("10.0");
    setSetting("alertStyle", integer(1));
    boot();
    EXPECT_EQ(send(kWindow), true);
    EXPECT_TRUE(overlayShown());
    EXPECT_TRUE(platform::Recorder::shared().banners().empty());
}

TEST_F(OverlayTest, EnabledFalseInTheFileLeavesTheOverlayAsItIs) {
    boot();
    send(kWindow);
    // No notification follows, so the event has to read the file itself to see the change.
    setSetting("enabled", boolean(false));
    EXPECT_EQ(send(kWindow), false);
    EXPECT_TRUE(overlayShown()) << "a disabled extension does not even hide";
    removeSetting("enabled");
    // Hiding returns false just as the ignored event did, so only overlayShown() tells the two
    // apart.
    EXPECT_EQ(send(kWindow), false);
    EXPECT_FALSE(overlayShown());
}

TEST_F(OverlayTest, TheWindowListenerDescribesItselfWhateverNameIsAsked) {
    boot();
    auto activator = LAActivator::sharedInstance();
    auto listener = activator->listenerForName(kWindow);
    ASSERT_TRUE(listener);
    // One name is another listener's and one belongs to none, so an answer looked up by name would
    // differ or be missing.
    for (const char* name : {kWindow, kUp, "com.example.other"}) {
        EXPECT_EQ(listener->activatorRequiresLocalizedTitleForListenerName(activator.get(), name),
                  "Halvio");
        EXPECT_EQ(
            listener->activatorRequiresLocalizedDescriptionForListenerName(activator.get(), name),
            "Turns the screen brightness.");
        EXPECT_EQ(listener->activatorRequiresLocalizedGroupForListenerName(activator.get(), name),
                  "Halvio Pro2");
    }
}
