/*
 * Checks what closing the brightness overlay does to the window, the alert and the screen's level,
 * for each way of closing it. Tests boot, show the overlay with send(kWindow), often push the
 * level out of range with putLevel(), close it, then compare levels(), the writes the brightness
 * controller made, with level(), where the screen ended. The clock is virtual, so waits move time
 * without real delay.
 */
#include "tweak/OverlayFixture.h"

#include <UIKit/UIApplication.h>
#include <UIKit/UIGestureRecognizer.h>
#include <UIKit/UIKitDriver.h>

#include <vector>

namespace {

struct Reading {
    const char* name;
    float level;
    // Empty when closing must write nothing. That differs from a write of the same value, as
    // AtTheTop expects.
    std::optional<float> corrected;
};

// The ends are not treated alike: a level of exactly 1.0 is written again as 1.0, while 0.0 and
// values down to about -0.01 are left alone. The last two rows are neighbouring floats on either
// side of that lower bound.
const Reading kReadings[] = {
    {"AboveTheTop", 1.3f, 1.0f},
    {"AtTheTop", 1.0f, 1.0f},
    {"InRange", 0.5f, std::nullopt},
    {"AtTheBottom", 0.0f, std::nullopt},
    {"FarBelow", -0.2f, 0.0f},
    {"JustBelowZero", -0.005f, std::nullopt},
    {"FloatNearestMinusHundredth", kNearestMinusHundredth, std::nullopt},
    {"NextFloatBelowThat", kBelowMinusHundredth, 0.0f},
};

} // namespace

struct DismissalCase {
    Closing way;
    Reading reading;
    friend void PrintTo(const DismissalCase& c, std::ostream* out) {
        PrintTo(c.way, out);
        *out << " at " << c.reading.name;
    }
};

class DismissalClampTest : public OverlayTest,
                           public ::testing::WithParamInterface<DismissalCase> {};

// The toggle only hides; the other three ways also put a level that stands beyond an end back
// to it, with the lower bound a double a little below zero.
TEST_P(DismissalClampTest, OnlyTheWaysOtherThanTheToggleCorrectTheLevel) {
    const auto& c = GetParam();
    // The release is put in the profile before boot(), so the tweak starts under it.
    if (c.way == Closing::Timer)
        profile.setRelease("8.2");
    boot();
    EXPECT_EQ(send(kWindow), true);
    putLevel(c.reading.level);
    close(c.way);
    EXPECT_FALSE(overlayShown());
    // FarBelow closed by LongPress expects one write of 0.0 and a level of 0.0; closed by Toggle
    // it expects no write and a level still at -0.2.
    const bool corrects = c.way != Closing::Toggle && c.reading.corrected;
    EXPECT_EQ(levels(), corrects ? std::vector<float>{*c.reading.corrected} : std::vector<float>{});
    EXPECT_EQ(level(), corrects ? *c.reading.corrected : c.reading.level);
}

// Crosses the four ways with the eight readings, giving 32 cases with names such as
// ToggleAboveTheTop.
INSTANTIATE_TEST_SUITE_P(WaysAndLevels, DismissalClampTest, ::testing::ValuesIn([] {
                             std::vector<DismissalCase> cases;
                             for (Closing way : {Closing::Toggle, Closing::LongPress,
                                                 Closing::Timer, Closing::FrontChange})
                                 for (const auto& reading : kReadings)
                                     cases.push_back({way, reading});
                             return cases;
                         }()),
                         [](const auto& info) {
                             return closingName(info.param.way) + info.param.reading.name;
                         });

// The recogniser's state is not looked at: recognition, every change while held and the end
// each run the whole dismissal again.
TEST_F(OverlayTest, AHeldAndMovedLongPressClosesOncePerActionWithTheEndStateOfOne) {
    setSetting("alertStyle", integer(2));
    boot();
    send(kWindow);
    auto window = overlay();
    auto alert = lastAlert();
    ASSERT_EQ(window->gestureRecognizers().size(), 1u);
    auto press = window->gestureRecognizers()[0];
    putLevel(1.3f);
    touchDown(150, 300);
    wait(0.3);
    touchMove(155, 300);
    touchMove(155, 340);
    touchUp();
    EXPECT_EQ(platform::UIKitDriver::actionsSent(*press), 4) << "began, changed twice, ended";
    // The first action already brings 1.3 down to 1.0, yet the later three write too, since a
    // level at the top is itself written again.
    EXPECT_EQ(levels(), std::vector<float>(4, 1.0f));
    EXPECT_EQ(level(), 1.0f);
    EXPECT_TRUE(window->isHidden());
    EXPECT_EQ(alert->dismissals(), 1);
    EXPECT_EQ(send(kWindow), true) << "the next event shows the overlay again";
}

TEST_F(OverlayTest, AFingerMovedBeforeTheLongPressIsRecognisedSwipesAndClosesNothing) {
    boot();
    send(kWindow);
    touchDown(150, 300);
    touchMove(170, 300);
    // Far longer than the press needs, so only the earlier movement can have kept it from being
    // recognised.
    wait(1);
    touchUp();
    EXPECT_TRUE(overlayShown());
    // Moving 20 points right adds 20/200, taking the level from 0.5 to 0.6 in one write.
    EXPECT_EQ(levels(), std::vector<float>{0.5f + static_cast<float>(20 / 200.0)});
}

TEST_F(OverlayTest, TheTogglesHideLeavesTheLevelAndALaterFrontChangePutsItBack) {
    boot();
    send(kWindow);
    putLevel(1.3f);
    EXPECT_EQ(send(kWindow), false);
    EXPECT_EQ(level(), 1.3f);
    EXPECT_TRUE(levels().empty());
    front("com.example.notes");
    EXPECT_FALSE(overlayShown()) << "the hidden window stays hidden";
    // The correction runs even though the window was already hidden.
    EXPECT_EQ(levels(), std::vector<float>{1.0f});
}

// Each closing way only marks the overlay hidden, so a second way finds nothing to close and
// the next event shows it again.
TEST_F(OverlayTest, ClosingAnOverlayThatIsAlreadyClosedIsHarmless) {
    profile.setRelease("8.2");
    boot();
    front("com.example.notes");
    wait(0.5);
    EXPECT_TRUE(UIApplication::sharedApplication()->windows().empty())
        << "the placeholder window is never shown";
    send(kWindow);
    // The press closes the overlay; the front change and the five seconds after it then meet a
    // hidden one.
    touchDown(150, 300);
    wait(0.3);
    touchUp();
    front("com.example.mail");
    wait(5);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(send(kWindow), true);
    EXPECT_TRUE(overlayShown());
}
