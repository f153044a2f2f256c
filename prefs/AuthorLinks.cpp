/*
 * Handles the pane's heart button and its row for following the author. A tap on the heart
 * composes a post, and a long press offers a share sheet; both are presented by the parent
 * controller, and without one nothing appears. The follow row opens a profile at once on a pad,
 * and elsewhere shows an action sheet whose answer comes back through the delegate method. The
 * button titles link the two halves of that exchange.
 */
#include "AuthorLinks.h"
#include "HalvioPro2ListController.h"

#include <Foundation/NSString.h>
#include <Foundation/NSURL.h>
#include <Social/SLComposeViewController.h>
#include <UIKit/UIActionSheet.h>
#include <UIKit/UIActivityViewController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UILongPressGestureRecognizer.h>
#include <UIKit/UIWindow.h>

#include <vector>

namespace {

using namespace halvio::prefs;

constexpr const char* kHeartImage = "/Library/PreferenceBundles/HalvioPro2.bundle/Heart.png";
constexpr const char* kTweetbotProbe = "tweetbot://";
constexpr const char* kTweetbotProfile = "tweetbot:///user_profile/tovalde";
constexpr const char* kTwitterProbe = "twitter://";
constexpr const char* kTwitterProfile = "twitter://user?screen_name=tovalde";
// These titles are both the labels on the sheet and the keys by which its answer is recognised, so
// the code that adds a button and the code that handles it must share the constant.
constexpr const char* kOpenInTweetbot = "Open in Tweetbot";
constexpr const char* kOpenInTwitter = "Open in Twitter";
constexpr const char* kOpenInSafari = "Open in Safari";
constexpr const char* kPostText = "I'm using Halvio Pro 2 by @tovalde and I'm loving it!";
constexpr const char* kShareText = "Check out Halvio Pro 2 by tovalde";

// Asks about a bare scheme address, so the probe says whether some app takes the scheme, not
// whether the profile exists.
bool canOpen(const char* address) {
    return UIApplication::sharedApplication()->canOpenURL(NSURL::URLWithString(address));
}

void open(const char* address) {
    UIApplication::sharedApplication()->openURL(NSURL::URLWithString(address));
}

bool onPad() {
    return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

// A pad has no sheet: the first of the author's profiles that can be opened opens at once.
void openBestProfile() {
    if (canOpen(kTweetbotProbe))
        open(kTweetbotProfile);
    else if (canOpen(kTwitterProbe))
        open(kTwitterProfile);
    else
        open(kAuthorProfileAddress);
}

} // namespace

void HalvioPro2ListController::makeHeartButton() {
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->addGestureRecognizer(UILongPressGestureRecognizer::initWithTargetAction(
        self(), &HalvioPro2ListController::longPress));
    button->addTargetActionForControlEvents(self(), &HalvioPro2ListController::tweetMe,
                                            UIControlEventTouchUpInside);
    button->setBackgroundImageForState(UIImage::imageWithContentsOfFile(kHeartImage),
                                       UIControlStateNormal);
    button->setFrame(CGRectMake(0, 0, 41, 40));
    navigationItem()->setRightBarButtonItem(UIBarButtonItem::initWithCustomView(button));
}

void HalvioPro2ListController::openTwitter(PSSpecifier*) {
    if (onPad()) {
        openBestProfile();
        return;
    }
    // The list depends on what can be opened, so a button's index is not fixed: with Twitter
    // alone, Twitter is 0, Safari 1 and Cancel 2; with Tweetbot as well, Twitter moves to 1.
    // Safari is added without a probe, which leaves at least one choice.
    std::vector<std::string> titles;
    if (canOpen(kTweetbotProbe))
        titles.push_back(kOpenInTweetbot);
    if (canOpen(kTwitterProbe))
        titles.push_back(kOpenInTwitter);
    titles.push_back(kOpenInSafari);
    auto sheet = UIActionSheet::
        initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
            "Follow @tovalde", self(), std::nullopt, std::nullopt, {});
    for (const auto& title : titles)
        sheet->addButtonWithTitle(title);
    // Cancel is added after the other buttons so that it comes last, and the index it was given is
    // what marks it as the cancel button.
    sheet->setCancelButtonIndex(sheet->addButtonWithTitle("Cancel"));
    sheet->showInView(UIApplication::sharedApplication()->keyWindow());
}

void HalvioPro2ListController::actionSheetClickedButtonAtIndex(UIActionSheet* sheet, long index) {
    // Matching by title avoids working out again which apps were present when the sheet was built.
    // Cancel matches no branch, so it opens nothing.
    const std::string title = sheet->buttonTitleAtIndex(index);
    if (title == kOpenInTweetbot)
        open(kTweetbotProfile);
    else if (title == kOpenInTwitter)
        open(kTwitterProfile);
    else if (title == kOpenInSafari)
        open(kAuthorProfileAddress);
}

void HalvioPro2ListController::tweetMe() {
    // With no Twitter service available, the tap ends here and no sheet is made.
    if (!SLComposeViewController::isAvailableForServiceType(SLServiceTypeTwitter))
        return;
    auto compose =
        SLComposeViewController::composeViewControllerForServiceType(SLServiceTypeTwitter);
    compose->addURL(NSURL::URLWithString(kDemoVideoAddress));
    compose->setInitialText(kPostText);
    // The handler keeps the pane alive until the sheet is done with, whatever the outcome.
    auto pane = self();
    compose->setCompletionHandler([pane](SLComposeViewControllerResult) {
        // Dismissal empties the parent's slot for a presented controller; while that is filled, a
        // later post or share would be dropped.
        if (auto parent = pane->parentController())
            parent->dismissModalViewControllerAnimated(true);
    });
    if (auto parent = parentController())
        parent->presentViewControllerAnimatedCompletion(compose, true, nullptr);
}

void HalvioPro2ListController::longPress(UIGestureRecognizer* recognizer) {
    // A recognizer reports several states during one press; acting on Began alone gives one share
    // sheet per press, while the finger is still down. A pad stops here too.
    if (!recognizer || recognizer->state() != UIGestureRecognizerStateBegan || onPad())
        return;
    auto share = UIActivityViewController::initWithActivityItemsApplicationActivities(
        {NSString::stringWithString(kShareText), NSURL::URLWithString(kDemoVideoAddress)}, {});
    if (auto parent = parentController())
        parent->presentViewControllerAnimatedCompletion(share, true, nullptr);
}
