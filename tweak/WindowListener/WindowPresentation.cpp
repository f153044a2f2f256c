/*
 * Puts the brightness overlay on screen and announces it. showWindow works out a frame, has
 * buildWindow place a new window and touch view in the process-wide Singleton, attaches the long
 * press that closes the overlay, then arms the timer and gives the notice. The framework version
 * decides much of the path: whether a window is built, how it is created and sized, whether the
 * timer runs and which banner call is used. The window must be in the holder before the gesture is
 * attached, because the gesture is added to whatever window the holder has.
 */
#include <WindowListener/Halvio.h>

#include <Core/ProcessState.h>
#include <Core/SystemVersion.h>
#include <Foundation/NSTimer.h>
#include <SpringBoard/SBBulletinBannerController.h>
#include <TouchSurface/Singleton.h>
#include <UIKit/UIAlertView.h>
#include <UIKit/UILongPressGestureRecognizer.h>
#include <UIKit/UIScreen.h>
#include <runtime/objc.h>

namespace halvio {
namespace {

// In seconds. UIKit's default is 0.5, so a fairly brief hold already closes the overlay.
constexpr float kLongPressDuration = 0.2f;
constexpr long kFeedBeforeIOS8_2 = 1;
constexpr long kFeedIOS8_2 = 2;
constexpr const char* kFiveArgumentCall =
    "observer:addBulletin:forFeed:playLightsAndSirens:withReply:";

// Remembered once looked up, for the iOS 8.2 releases.
Class requestClassSlot = nullptr;
Class actionClassSlot = nullptr;
Class bannerClassSlot = nullptr;

// A failed lookup leaves the slot null, so the next call tries again; only a class that was found
// is remembered.
Class slot(Class& remembered, const char* name) {
    if (!remembered)
        remembered = objc_getClass(name);
    return remembered;
}

// From iOS 9 the window is laid out with the shorter side as its width.
CGRect overlayFrame(CGRect bounds) {
    double width = bounds.size.width, height = bounds.size.height;
    // Bounds of 1024 by 768 give a 768 by 1024 frame from iOS 9, and stay 1024 by 768 before it.
    if (kCFCoreFoundationVersionNumber >= kCFVersionIOS9 && width > height)
        return CGRectMake(0, 0, height, width);
    return CGRectMake(0, 0, width, height);
}

void buildWindow(CGRect frame, float alpha) {
    auto holder = Singleton::sharedManager();
    if (kCFCoreFoundationVersionNumber < kCFVersionIOS9) {
        holder->setCw(CustomWindow::init());
        holder->cw()->setFrame(frame);
    } else {
        holder->setCw(CustomWindow::initWithFrame(frame));
    }
    holder->cw()->setBackgroundColor(UIColor::yellowColor());
    // Window alpha applies to its subviews too, so this one value also fades the touch view added
    // below.
    holder->cw()->setAlpha(static_cast<double>(alpha));
    holder->setUv(TouchView::initWithFrame(frame));
    holder->uv()->setBackgroundColor(UIColor::blueColor());
    holder->cw()->makeKeyAndVisible();
    // Two above the alert level, so the overlay is drawn over windows at that level.
    holder->cw()->setWindowLevel(UIWindowLevelAlert + 2.0);
    holder->cw()->addSubview(holder->uv());
    holder->cw()->setHidden(false);
}

// Returns null when the class is not present in the process, so callers test the result before
// filling in more fields.
Ref<BBBulletinRequest> newBulletin(Class requestClass) {
    auto bulletin = requestClass ? BBBulletinRequest::init() : nullptr;
    if (bulletin) {
        bulletin->setTitle(NSString::stringWithString("Halvio Pro2"));
        bulletin->setMessage(NSString::stringWithString("Enable Brightness Change Mode"));
    }
    return bulletin;
}

void postDatedBanner(long feed) {
    auto bulletin = newBulletin(objc_getClass("BBBulletinRequest"));
    if (bulletin) {
        auto now = NSDate::date();
        bulletin->setDate(now);
        bulletin->setLastInterruptDate(now);
        bulletin->setSectionID(NSString::stringWithString("com.apple.Preferences"));
    }
    if (objc_getClass("SBBulletinBannerController"))
        SBBulletinBannerController::sharedInstance()->observerAddBulletinForFeed(nullptr, bulletin,
                                                                                 feed);
}

void postIOS8_2Banner() {
    auto bulletin = newBulletin(slot(requestClassSlot, "BBBulletinRequest"));
    if (bulletin) {
        bulletin->setSectionID(NSString::stringWithString("com.apple.Preferences"));
        bulletin->setDefaultAction(slot(actionClassSlot, "BBAction") ? BBAction::action()
                                                                     : nullptr);
    }
    if (!slot(bannerClassSlot, "SBBulletinBannerController"))
        return;
    auto controller = SBBulletinBannerController::sharedInstance();
    // The longer call is used only where the controller implements it; otherwise the
    // three-argument form posts the same bulletin to the same feed.
    if (controller->respondsToSelector(kFiveArgumentCall))
        controller->observerAddBulletinForFeedPlayLightsAndSirensWithReply(
            nullptr, bulletin, kFeedIOS8_2, true, nullptr);
    else
        controller->observerAddBulletinForFeed(nullptr, bulletin, kFeedIOS8_2);
}

// The range is half-open: iOS 8.2 up to but not including iOS 9 takes the special path. Releases
// from iOS 9 on share the dated banner, and feed 1, with those before 8.2, despite the constant's
// name.
void postBanner() {
    const double version = kCFCoreFoundationVersionNumber;
    if (version >= kCFVersionIOS8_2 && version < kCFVersionIOS9)
        postIOS8_2Banner();
    else
        postDatedBanner(kFeedBeforeIOS8_2);
}

} // namespace

void Halvio::showWindow() {
    CGRect frame = overlayFrame(UIScreen::mainScreen()->bounds());
    // Below iOS 8 nothing is built here, so the holder may have no window; hence the null test
    // before the gesture is added.
    if (kCFCoreFoundationVersionNumber >= kCFVersionIOS8)
        buildWindow(frame, tweakSettings.setAlpha);
    auto press =
        UILongPressGestureRecognizer::initWithTargetAction(self(), &Halvio::handleLongPressGesture);
    press->setMinimumPressDuration(static_cast<double>(kLongPressDuration));
    if (auto window = Singleton::sharedManager()->cw())
        window->addGestureRecognizer(press);
    armDismissTimer();
    giveNotice();
}

// Nothing keeps the timer, so nothing cancels it: a timer of an earlier showing still closes
// whatever overlay is shown when it fires.
void Halvio::armDismissTimer() {
    // From iOS 9 the autoDismiss setting has no effect. Below it, the timer fires once,
    // dismissTime seconds after the showing.
    if (!tweakSettings.autoDismiss || kCFCoreFoundationVersionNumber >= kCFVersionIOS9)
        return;
    NSTimer::scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        static_cast<double>(tweakSettings.dismissTime), self(), &Halvio::dismissTimer, nullptr,
        false);
}

// Style 2 shows an alert, style 1 posts a banner, and other values give no notice. The alert has
// no buttons, so it is kept in noticeAlert for the closing code to dismiss.
void Halvio::giveNotice() {
    if (tweakSettings.alertStyle == 2) {
        noticeAlert = UIAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            "Enable Brightness Change", std::nullopt, nullptr, std::nullopt, {});
        noticeAlert->show();
    } else if (tweakSettings.alertStyle == 1) {
        postBanner();
    }
}

} // namespace halvio
