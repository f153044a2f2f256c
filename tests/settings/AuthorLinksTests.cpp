/*
 * Drives the links in the settings pane: a follow button that opens a profile address, and a heart
 * button that presents a prepared post when tapped and a share sheet when held. Where a test
 * changes the device, by its idiom, its installed apps, its Twitter service or the heart's
 * picture, it does so before openPane. It then taps or holds, lets the run loop settle, and looks
 * at the addresses opened, the visible sheet or what the pane's parent presents.
 */
#include "settings/SettingsFixture.h"

#include <CoreFoundation/RunLoop.h>
#include <Device/FileLayer.h>
#include <Foundation/NSString.h>
#include <Foundation/NSURL.h>
#include <Social/SLComposeViewController.h>
#include <UIKit/UIActionSheet.h>
#include <UIKit/UIActivityViewController.h>
#include <UIKit/UIKitDriver.h>
#include <UIKit/UILongPressGestureRecognizer.h>
#include <UIKit/UITouch.h>

#include <ostream>

namespace {

// The pane's configured addresses.
constexpr const char* kWebProfile = "https://twitter.com/tovalde";
// The post and the share sheet both carry this address.
constexpr const char* kVideo = "https://www.youtube.com/results?search_query=Halvio+Pro+2";
constexpr const char* kTweetbotProfile = "tweetbot:///user_profile/tovalde";
constexpr const char* kTwitterProfile = "twitter://user?screen_name=tovalde";
constexpr const char* kFollow = "Follow @tovalde";

// A missing address becomes words that match no expected one, so the comparison fails with a
// readable message instead of dereferencing null.
std::string urlOf(const Ref<NSURL>& url) {
    return url ? url->absoluteString() : "no URL";
}

} // namespace

// The fields buttons and opened exclude each other: the phone cases leave opened null, the pad
// cases leave buttons empty. The test takes its branch by opened, not by the idiom.
struct FollowCase {
    const char* name;
    platform::Idiom idiom;
    std::vector<std::string> schemes;
    // On a phone, the sheet's buttons before "Cancel", each with the address it opens.
    std::vector<std::pair<std::string, std::string>> buttons;
    // On a pad, the address opened at once.
    const char* opened;
    // GoogleTest finds this through the type's own namespace and prints the case's name rather
    // than its raw bytes.
    friend void PrintTo(const FollowCase& follow, std::ostream* out) { *out << follow.name; }
};

// SettingsTest already has the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class FollowTest : public SettingsTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(FollowTest, TheFollowButtonOffersTheInstalledAppsInOrder) {
    const auto& follow = GetParam();
    profile.idiom = follow.idiom;
    profile.schemes = follow.schemes;
    ASSERT_TRUE(openPane());
    tap(kFollow);
    // A pad offers no choice: the address of the first installed app is opened, Tweetbot before
    // Twitter, and the web page when neither is there.
    if (follow.opened) {
        EXPECT_FALSE(platform::UIKitDriver::visibleSheet());
        EXPECT_EQ(openedURLs(), std::vector<std::string>{follow.opened});
        return;
    }
    std::vector<std::string> titles;
    for (const auto& [title, url] : follow.buttons)
        titles.push_back(title);
    // Cancel comes last, so its index is one less than the number of titles: 3 with both apps
    // installed, 1 with neither.
    titles.push_back("Cancel");
    // Each button in turn, on a sheet opened afresh, the way a user would come back to it.
    for (std::size_t index = 0; index < titles.size(); ++index) {
        // The sheet for the first button is already up from the tap before the branch.
        if (index > 0)
            tap(kFollow);
        auto sheet = platform::UIKitDriver::visibleSheet();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->title(), kFollow);
        EXPECT_EQ(sheet->buttonTitles(), titles);
        EXPECT_EQ(sheet->cancelButtonIndex(), static_cast<long>(titles.size()) - 1);
        ASSERT_TRUE(window->isKeyWindow());
        EXPECT_EQ(sheet->superview(), window) << "the sheet is shown in the key window";
        // Every button chosen so far has opened one address, so at button 2 there are two. The
        // count holds for Cancel as well, because it is tried after all the others.
        EXPECT_EQ(openedURLs().size(), index) << "showing the sheet opens nothing";
        sheet->dismissWithClickedButtonIndexAnimated(static_cast<long>(index), true);
        settle();
        EXPECT_FALSE(platform::UIKitDriver::visibleSheet());
    }
    std::vector<std::string> expected;
    for (const auto& [title, url] : follow.buttons)
        expected.push_back(url);
    EXPECT_EQ(openedURLs(), expected) << "each choice opens its address; Cancel opens nothing";
}

// The schemes are listed with Twitter first while the buttons expect Tweetbot first, so the order
// has to come from the pane and not from the device's list.
INSTANTIATE_TEST_SUITE_P(
    IdiomsAndApps, FollowTest,
    ::testing::Values(
        FollowCase{"phoneWithBoth",
                   platform::Idiom::phone,
                   {"twitter", "tweetbot"},
                   {{"Open in Tweetbot", kTweetbotProfile},
                    {"Open in Twitter", kTwitterProfile},
                    {"Open in Safari", kWebProfile}},
                   nullptr},
        FollowCase{"phoneWithTwitterOnly",
                   platform::Idiom::phone,
                   {"twitter"},
                   {{"Open in Twitter", kTwitterProfile}, {"Open in Safari", kWebProfile}},
                   nullptr},
        FollowCase{"phoneWithTweetbotOnly",
                   platform::Idiom::phone,
                   {"tweetbot"},
                   {{"Open in Tweetbot", kTweetbotProfile}, {"Open in Safari", kWebProfile}},
                   nullptr},
        FollowCase{"phoneWithNeither",
                   platform::Idiom::phone,
                   {},
                   {{"Open in Safari", kWebProfile}},
                   nullptr},
        FollowCase{
            "padWithBoth", platform::Idiom::pad, {"twitter", "tweetbot"}, {}, kTweetbotProfile},
        FollowCase{"padWithTwitterOnly", platform::Idiom::pad, {"twitter"}, {}, kTwitterProfile},
        FollowCase{"padWithNeither", platform::Idiom::pad, {}, {}, kWebProfile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, WithNoTwitterServiceTheHeartDoesNothing) {
    // The button is still there without the service, but a tap presents nothing and does not turn
    // to a web address instead.
    profile.twitter = false;
    ASSERT_TRUE(openPane());
    auto button = heartButton();
    ASSERT_TRUE(button);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(parent->presentedViewController());
    EXPECT_TRUE(openedURLs().empty());
}

class ComposeTest : public SettingsTest,
                    public ::testing::WithParamInterface<SLComposeViewControllerResult> {
  protected:
    // Gives null both when nothing is presented and when it is some other controller, so one check
    // on the result covers the two. The button is dereferenced here, so callers make sure that it
    // exists first.
    Ref<SLComposeViewController> tapHeart() {
        heartButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        settle();
        return std::dynamic_pointer_cast<SLComposeViewController>(
            parent->presentedViewController());
    }
};

TEST_P(ComposeTest, TheHeartPreparesThePostAndItsEndDismissesIt) {
    ASSERT_TRUE(openPane());
    ASSERT_TRUE(heartButton());
    auto compose = tapHeart();
    ASSERT_TRUE(compose) << "the post is presented by the pane's parent";
    EXPECT_EQ(compose->serviceType(), SLServiceTypeTwitter);
    EXPECT_EQ(compose->initialText(), "I'm using Halvio Pro 2 by @tovalde and I'm loving it!");
    // The count is asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(compose->urls().size(), 1u);
    EXPECT_EQ(urlOf(compose->urls()[0]), kVideo);
    // Ends the post with the outcome under test; sent or cancelled, it must be dismissed and no
    // address opened.
    compose->finish(GetParam());
    settle();
    EXPECT_FALSE(parent->presentedViewController());
    EXPECT_TRUE(openedURLs().empty());
}

TEST_P(ComposeTest, ThePostOutlivesThePaneAndStillDismissesItself) {
    ASSERT_TRUE(openPane());
    ASSERT_TRUE(heartButton());
    auto compose = tapHeart();
    ASSERT_TRUE(compose);
    // The user leaves the pane while the post is up; its handler keeps the pane.
    std::weak_ptr<PSListController> left = pane;
    // The weak pointer is taken before this, as it can tell whether the pane lives on without
    // adding an owner. Once the fixture's own reference is gone, another owner has to keep the
    // pane until finish() is called below.
    pane.reset();
    EXPECT_FALSE(left.expired());
    compose->finish(GetParam());
    settle();
    EXPECT_FALSE(parent->presentedViewController());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ComposeTest,
                         ::testing::Values(SLComposeViewControllerResultDone,
                                           SLComposeViewControllerResultCancelled),
                         [](const auto& info) {
                             // The outcome becomes part of the test's name, so the two runs can be
                             // told apart in the results.
                             return info.param == SLComposeViewControllerResultDone ? "Sent"
                                                                                    : "Cancelled";
                         });

// Only the follow button and the hold differ on a pad; the post is the same.
TEST_F(SettingsTest, OnAPadTheHeartPreparesTheSamePost) {
    profile.idiom = platform::Idiom::pad;
    ASSERT_TRUE(openPane());
    ASSERT_TRUE(heartButton());
    // This test uses the plain settings fixture, which has no tapHeart, so the tap and the cast
    // are written out.
    heartButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    auto compose =
        std::dynamic_pointer_cast<SLComposeViewController>(parent->presentedViewController());
    ASSERT_TRUE(compose);
    EXPECT_EQ(compose->initialText(), "I'm using Halvio Pro 2 by @tovalde and I'm loving it!");
    ASSERT_EQ(compose->urls().size(), 1u);
    EXPECT_EQ(urlOf(compose->urls()[0]), kVideo);
}

TEST_F(SettingsTest, AMissingHeartImageLeavesAWorkingButtonWithoutAPicture) {
    // The picture is removed before the pane is opened, so the button is made without it.
    ASSERT_TRUE(platform::FileLayer::removeFile(std::string(kBundle) + "/Heart.png"));
    ASSERT_TRUE(openPane());
    auto button = heartButton();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->backgroundImage());
    // The width must not come from the picture, or the button would have no area to tap when the
    // picture is missing.
    EXPECT_EQ(button->frame().size.width, 41);
    button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_TRUE(
        std::dynamic_pointer_cast<SLComposeViewController>(parent->presentedViewController()));
}

namespace {

// Gives the first long press among the button's recognisers, or null when there is none. The
// result shares ownership, so it stays valid after a temporary reference to the button has gone.
Ref<UILongPressGestureRecognizer> longPressOf(const UIButton& button) {
    for (const auto& recognizer : button.gestureRecognizers())
        if (auto press = std::dynamic_pointer_cast<UILongPressGestureRecognizer>(recognizer))
            return press;
    return nullptr;
}

} // namespace

TEST_F(SettingsTest, AHoldOnTheHeartSharesTheRecommendation) {
    ASSERT_TRUE(openPane());
    auto press = longPressOf(*heartButton());
    ASSERT_TRUE(press);
    platform::UIKitDriver::holdAndLift(*press);
    settle();
    auto share =
        std::dynamic_pointer_cast<UIActivityViewController>(parent->presentedViewController());
    ASSERT_TRUE(share);
    const auto& items = share->activityItems();
    // The order matters to the checks below: the text comes first, the address second.
    ASSERT_EQ(items.size(), 2u);
    auto text = objc_cast<NSString>(items[0]);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->UTF8String()), "Check out Halvio Pro 2 by tovalde");
    EXPECT_EQ(urlOf(objc_cast<NSURL>(items[1])), kVideo);
    EXPECT_EQ(share->applicationActivities(), 0u);
}

TEST_F(SettingsTest, TheShareSheetComesWhenThePressIsRecognisedAndNotAgain) {
    ASSERT_TRUE(openPane());
    auto button = heartButton();
    auto press = longPressOf(*button);
    ASSERT_TRUE(press);
    // The touch is driven step by step here, where holdAndLift would run the whole press at once
    // and leave no moment to look in between.
    UITouch finger(window.get(), {20, 20});
    press->touchBegan(finger);
    settle();
    EXPECT_FALSE(parent->presentedViewController()) << "not before the press is recognised";
    auto& loop = platform::RunLoop::main();
    // The clock is moved by hand. The finger went down at this time or earlier, so adding the full
    // minimum duration is enough for the press to be recognised.
    loop.advanceTo(loop.now() + press->minimumPressDuration());
    settle();
    // This is the state in which the sheet is to be presented; the later states of the same press
    // must not present it again.
    ASSERT_EQ(press->state(), UIGestureRecognizerStateBegan);
    ASSERT_TRUE(
        std::dynamic_pointer_cast<UIActivityViewController>(parent->presentedViewController()));
    // With the sheet put away, the rest of the press must not bring it back.
    parent->dismissModalViewControllerAnimated(false);
    // A small shift, 2 points across and 1 down, gives the recogniser a movement to report without
    // ending the press.
    finger.moveTo({22, 21});
    press->touchMoved(finger);
    press->touchEnded(finger);
    settle();
    // Beginning, moving and lifting each send the action. Without this check the next one could
    // pass merely because the action was not sent again after the sheet was put away.
    EXPECT_GE(platform::UIKitDriver::actionsSent(*press), 3);
    EXPECT_FALSE(parent->presentedViewController());
}

TEST_F(SettingsTest, AHoldOnAPadSharesNothing) {
    profile.idiom = platform::Idiom::pad;
    ASSERT_TRUE(openPane());
    auto press = longPressOf(*heartButton());
    // The recogniser is present on a pad as well, so it is the answer to the hold that differs
    // there, not the button's set-up.
    ASSERT_TRUE(press);
    platform::UIKitDriver::holdAndLift(*press);
    settle();
    EXPECT_FALSE(parent->presentedViewController());
}
