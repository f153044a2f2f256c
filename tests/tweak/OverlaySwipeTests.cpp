#include "tweak/OverlayFixture.h"

#include <Device/FileLayer.h>
#include <Device/Recorder.h>
#include <Foundation/NSSet.h>
#include <GraphicsServices/GraphicsServices.h>
#include <UIKit/UIKitDriver.h>
#include <UIKit/UITouch.h>

#include <algorithm>
#include <vector>

namespace {

enum class Mode { LandscapeAbsent, LandscapeTrue, LandscapeFalse };

float after(float level, double change) {
    return level + static_cast<float>(change);
}

} // namespace

// A swipe on the overlay, shown on a device set up before boot.
class SwipeTest : public OverlayTest {
  protected:
    void showOn(const char* release, Mode mode, float startLevel = 0.5f) {
        profile.setRelease(release);
        profile.brightness = startLevel;
        if (mode != Mode::LandscapeAbsent)
            setSetting("landscape", boolean(mode == Mode::LandscapeTrue));
        boot();
        ASSERT_EQ(send(kWindow), true);
    }
    void swipe(CGPoint from, CGPoint to) {
        touchDown(from.x, from.y);
        touchMove(to.x, to.y);
    }
    // A movement that reaches the touch view with no touch begun on it since the last one
    // ended: the screen sends none, so it is handed to the view directly.
    void strayMove(CGPoint from, CGPoint to) {
        auto window = overlay();
        ASSERT_TRUE(window);
        ASSERT_EQ(window->subviews().size(), 1u);
        auto touch = std::make_shared<UITouch>(window.get(), from);
        touch->moveTo(to);
        auto event = std::make_shared<UIEvent>();
        window->subviews()[0]->touchesMovedWithEvent(NSSet::setWithObject(touch).get(),
                                                     event.get());
        settle();
    }
    int movementsHandedOn() const {
        return platform::UIKitDriver::handedOn(*overlay()->subviews()[0]).moved;
    }
};

struct SwipeCase {
    const char* name;
    int orientation;
    Mode mode;
    CGPoint from, to;
    double change;
    friend void PrintTo(const SwipeCase& c, std::ostream* out) { *out << c.name; }
};

class SwipeTableTest : public SwipeTest, public ::testing::WithParamInterface<SwipeCase> {};

// The axis, the rising direction and the travel for a full change follow the orientation and
// "landscape"; the change is added to a fresh reading, in the view's own coordinates.
TEST_P(SwipeTableTest, AMovementChangesTheLevelByItsDistanceAlongTheChosenAxis) {
    const auto& c = GetParam();
    profile.orient(c.orientation);
    showOn("9.3", c.mode);
    swipe(c.from, c.to);
    EXPECT_EQ(levels(), std::vector<float>{after(0.5f, c.change)});
    EXPECT_EQ(platform::UIKitDriver::handedOn(*overlay()->subviews()[0]).moved, 1);
}

INSTANTIATE_TEST_SUITE_P(
    OrientationAndMode, SwipeTableTest,
    ::testing::Values(
        SwipeCase{
            "PortraitVerticalThreePointsUp", 1, Mode::LandscapeFalse, {100, 400}, {100, 397}, 0.01},
        SwipeCase{"PortraitVerticalUp", 1, Mode::LandscapeFalse, {100, 400}, {100, 370}, 0.1},
        SwipeCase{"PortraitVerticalDown", 1, Mode::LandscapeFalse, {100, 370}, {100, 400}, -0.1},
        SwipeCase{"UpsideDownVertical", 2, Mode::LandscapeFalse, {100, 400}, {100, 430}, 0.1},
        SwipeCase{"HomeRightVertical", 3, Mode::LandscapeFalse, {200, 300}, {230, 300}, 0.1},
        SwipeCase{"HomeLeftVertical", 4, Mode::LandscapeFalse, {230, 300}, {200, 300}, 0.1},
        SwipeCase{
            "PortraitAbsentIsHorizontal", 1, Mode::LandscapeAbsent, {100, 300}, {110, 300}, 0.05},
        SwipeCase{"PortraitHorizontalLeft", 1, Mode::LandscapeTrue, {110, 300}, {100, 300}, -0.05},
        SwipeCase{"UpsideDownHorizontal", 2, Mode::LandscapeTrue, {110, 300}, {100, 300}, 0.05},
        SwipeCase{"HomeRightHorizontal", 3, Mode::LandscapeTrue, {100, 300}, {100, 310}, 0.05},
        SwipeCase{"HomeLeftHorizontal", 4, Mode::LandscapeTrue, {100, 310}, {100, 300}, 0.05},
        SwipeCase{"OffAxisMovementIsIgnored", 1, Mode::LandscapeTrue, {100, 300}, {100, 360}, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SwipeTest, EachMovementWorksFromTheLevelInForceNotFromWhereTheSwipeBegan) {
    showOn("9.3", Mode::LandscapeAbsent);
    swipe({100, 300}, {120, 300});
    putLevel(0.2f);
    touchMove(140, 300);
    EXPECT_EQ(levels(), (std::vector<float>{after(0.5f, 0.1), after(0.2f, 0.1)}));
}

TEST_F(SwipeTest, AZeroMovementSetsTheLevelJustReadAgain) {
    showOn("9.3", Mode::LandscapeAbsent);
    swipe({100, 300}, {100, 300});
    touchMove(100, 300);
    EXPECT_EQ(levels(), (std::vector<float>{0.5f, 0.5f}));
}

struct CorrectionCase {
    const char* name;
    float level;
    bool correctedTo0, correctedTo1;
    friend void PrintTo(const CorrectionCase& c, std::ostream* out) { *out << c.name; }
};

class SwipeCorrectionTest : public SwipeTest,
                            public ::testing::WithParamInterface<CorrectionCase> {};

// A reading at or beyond an end is put back first; the movement is then added to the reading
// itself, not to the corrected level, and the sum is not bounded.
TEST_P(SwipeCorrectionTest, AReadingBeyondAnEndIsCorrectedBeforeTheMovementApplies) {
    const auto& c = GetParam();
    showOn("9.3", Mode::LandscapeAbsent, c.level);
    swipe({100, 300}, {104, 300});
    std::vector<float> expected;
    if (c.correctedTo1)
        expected.push_back(1.0f);
    if (c.correctedTo0)
        expected.push_back(0.0f);
    expected.push_back(after(c.level, 0.02));
    EXPECT_EQ(levels(), expected);
}

INSTANTIATE_TEST_SUITE_P(Readings, SwipeCorrectionTest,
                         ::testing::Values(CorrectionCase{"AtTheTop", 1.0f, false, true},
                                           CorrectionCase{"AboveTheTop", 1.3f, false, true},
                                           CorrectionCase{"InRange", 0.5f, false, false},
                                           CorrectionCase{"FarBelow", -0.02f, true, false},
                                           CorrectionCase{"JustBelowZero", -0.005f, false, false},
                                           CorrectionCase{"FloatNearestMinusHundredth",
                                                          kNearestMinusHundredth, false, false},
                                           CorrectionCase{"NextFloatBelowThat",
                                                          kBelowMinusHundredth, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class FlatDeviceTest : public SwipeTest, public ::testing::WithParamInterface<int> {};

// Lying flat matches no orientation of the table, so only the correction is left, at each
// movement.
TEST_P(FlatDeviceTest, OnIOS9AMovementDoesNothingButTheCorrection) {
    profile.orient(GetParam());
    showOn("9.3", Mode::LandscapeFalse, 1.3f);
    swipe({100, 400}, {100, 370});
    touchMove(120, 340);
    EXPECT_EQ(levels(), (std::vector<float>{1.0f, 1.0f}));
}

INSTANTIATE_TEST_SUITE_P(Orientations, FlatDeviceTest, ::testing::Values(5, 6),
                         [](const auto& info) { return info.param == 5 ? "FaceUp" : "FaceDown"; });

// Two ways the interface and the device part: turned to landscape and then laid flat (the
// interface stays in landscape, the device reports face up), and turned to landscape with the
// interface held in portrait.
enum class Held { LaidFlat, PortraitLocked };

struct SourceCase {
    const char* release;
    Held held;
    // The change of a movement 10 points down the screen; nothing when no level is set.
    std::optional<double> change;
    std::string name() const {
        std::string text = release;
        std::replace(text.begin(), text.end(), '.', '_');
        return "iOS" + text + (held == Held::LaidFlat ? "LaidFlat" : "PortraitLocked");
    }
    friend void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name(); }
};

class OrientationSourceTest : public SwipeTest, public ::testing::WithParamInterface<SourceCase> {};

// iOS 8 follows the interface, iOS 9 and later the device, from iOS 9.0 itself on. In
// horizontal mode, landscape takes the movement down the screen and portrait the one across.
TEST_P(OrientationSourceTest, TheReleaseDecidesWhichOrientationCounts) {
    const auto& c = GetParam();
    profile.orient(3);
    if (c.held == Held::LaidFlat)
        profile.orient(5);
    else
        profile.interfaceOrientation = 1;
    showOn(c.release, Mode::LandscapeTrue);
    swipe({100, 300}, {100, 310});
    EXPECT_EQ(levels(),
              c.change ? std::vector<float>{after(0.5f, *c.change)} : std::vector<float>{});
}

INSTANTIATE_TEST_SUITE_P(Releases, OrientationSourceTest,
                         ::testing::Values(SourceCase{"8.0", Held::LaidFlat, 0.05},
                                           SourceCase{"8.4", Held::LaidFlat, 0.05},
                                           SourceCase{"9.0", Held::LaidFlat, std::nullopt},
                                           SourceCase{"11.0", Held::LaidFlat, std::nullopt},
                                           SourceCase{"8.0", Held::PortraitLocked, 0.0},
                                           SourceCase{"8.4", Held::PortraitLocked, 0.0},
                                           SourceCase{"9.0", Held::PortraitLocked, 0.05},
                                           SourceCase{"11.0", Held::PortraitLocked, 0.05}),
                         [](const auto& info) { return info.param.name(); });

TEST_F(SwipeTest, AMovementWithNoTouchBegunOnTheViewChangesNothingAndIsNotHandedOn) {
    showOn("9.3", Mode::LandscapeAbsent, 1.3f);
    strayMove({100, 300}, {150, 300});
    EXPECT_TRUE(levels().empty()) << "not even the correction";
    EXPECT_EQ(movementsHandedOn(), 0);
}

TEST_F(SwipeTest, AfterTheTouchEndsFurtherMovementIsIgnoredUntilANewTouchBegins) {
    showOn("9.3", Mode::LandscapeAbsent);
    swipe({100, 300}, {120, 300});
    touchUp();
    ASSERT_EQ(levels().size(), 1u);
    strayMove({120, 300}, {160, 300});
    EXPECT_EQ(levels().size(), 1u);
    EXPECT_EQ(movementsHandedOn(), 1);
    swipe({100, 300}, {120, 300});
    EXPECT_EQ(levels().size(), 2u);
}

struct LiftCase {
    const char* name;
    const char* release;
    bool cancelled;
    bool stored;
    friend void PrintTo(const LiftCase& c, std::ostream* out) { *out << c.name; }
};

class TouchLiftTest : public SwipeTest, public ::testing::WithParamInterface<LiftCase> {};

// On iOS 8 SpringBoard keeps its own record of the level: the end of a swipe stores the level in
// force then. A cancelled touch stores nothing. Ended or cancelled, the touch is over.
TEST_P(TouchLiftTest, OnlyAnEndedTouchOnIOS8StoresTheLevelInSpringBoardsPreferences) {
    const auto& c = GetParam();
    showOn(c.release, Mode::LandscapeAbsent);
    swipe({100, 300}, {120, 300});
    putLevel(0.7f);
    if (c.cancelled)
        touchCancel();
    else
        touchUp();
    // Lifted either way, the view is no longer touched: a movement now changes nothing.
    strayMove({120, 300}, {160, 300});
    EXPECT_EQ(levels().size(), 1u) << "the end of a touch sets no level, nor does what follows";
    EXPECT_EQ(movementsHandedOn(), 1);
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    if (!c.stored) {
        EXPECT_FALSE(platform::FileLayer::fileExists(kSpringBoardPreferences));
        EXPECT_TRUE(platform::Recorder::shared().signals().empty());
        return;
    }
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->objectForKey("SBBacklightLevel2")->floatValue(), 0.7f);
    ASSERT_EQ(platform::Recorder::shared().signals().size(), 1u);
    EXPECT_EQ(platform::Recorder::shared().signals()[0].key, "SBEnableALS");
}

INSTANTIATE_TEST_SUITE_P(Releases, TouchLiftTest,
                         ::testing::Values(LiftCase{"IOS8Ended", "8.2", false, true},
                                           LiftCase{"IOS8Cancelled", "8.2", true, false},
                                           LiftCase{"IOS9Ended", "9.3", false, false},
                                           LiftCase{"IOS9Cancelled", "9.3", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// "landscape" is read from the file at every movement, so a change needs no notification.
TEST_F(SwipeTest, ChangingLandscapeMidSwipeSwitchesTheModeAtTheNextMovement) {
    showOn("9.3", Mode::LandscapeAbsent);
    swipe({100, 300}, {110, 300});
    setSetting("landscape", boolean(false));
    touchMove(110, 270);
    setSetting("landscape", boolean(true));
    touchMove(130, 240);
    EXPECT_EQ(levels(), (std::vector<float>{after(0.5f, 0.05), after(after(0.5f, 0.05), 0.1),
                                            after(after(after(0.5f, 0.05), 0.1), 0.1)}));
}

TEST_F(SwipeTest, AnUnreadableSettingsFileMeansHorizontalMode) {
    writeSettingsFile("<plist><dict><key>landscape</key>");
    showOn("9.3", Mode::LandscapeAbsent);
    swipe({100, 300}, {110, 330});
    EXPECT_EQ(levels(), std::vector<float>{after(0.5f, 0.05)});
}
