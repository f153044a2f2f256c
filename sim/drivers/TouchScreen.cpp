/*
 * Turns finger positions on the screen into UITouch events for one window's view and its gesture
 * recognisers. down() picks the window, view and recognisers and stores them; move() and lift()
 * deliver to those same ones, and endSequence() lets them go. Recognisers hear of each step before
 * the view does, so that their recognition can cancel the view's touches.
 */
#include <drivers/TouchScreen.h>

#include <Foundation/NSSet.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIGestureRecognizer.h>
#include <UIKit/UITouch.h>
#include <UIKit/UIWindow.h>

namespace platform {
namespace {
Ref<NSSet> setOf(const Ref<UITouch>& touch) {
    return NSSet::setWithObject(touch);
}
} // namespace

TouchScreen& TouchScreen::shared() {
    static TouchScreen screen;
    return screen;
}

bool TouchScreen::down(CGPoint point) {
    if (fingerDown())
        return false;
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto front = windows.rbegin(); front != windows.rend(); ++front) {
        const auto& window = *front;
        if (window->isHidden())
            continue;
        CGRect frame = window->frame();
        // Window coordinates: a finger at (30, 50) over a window whose origin is (10, 20) is at
        // (20, 30) in it.
        CGPoint inWindow{point.x - frame.origin.x, point.y - frame.origin.y};
        UIView* hit = window->hitTest(inWindow);
        if (!hit)
            continue;
        touch_ = std::make_shared<UITouch>(window.get(), inWindow);
        window_ = window;
        view_ = std::static_pointer_cast<UIView>(hit->shared_from_this());
        viewCancelled_ = false;
        for (UIView* view = hit; view; view = view->superview())
            for (const auto& recognizer : view->gestureRecognizers())
                recognizers_.push_back(recognizer);
        for (const auto& recognizer : recognizers_) {
            recognizer->onRecognized = [this] { cancelViewTouches(); };
            recognizer->touchBegan(*touch_);
        }
        auto event = std::make_shared<UIEvent>();
        view_->touchesBeganWithEvent(setOf(touch_).get(), event.get());
        return true;
    }
    // touch_ stays empty here, so onHomeScreen_ alone marks the finger as down until lift() clears
    // it.
    ++touchesToHomeScreen_;
    onHomeScreen_ = true;
    return true;
}

bool TouchScreen::move(CGPoint point) {
    if (onHomeScreen_)
        return true;
    if (!touch_)
        return false;
    CGRect frame = touch_->window() ? touch_->window()->frame() : CGRect{};
    touch_->moveTo({point.x - frame.origin.x, point.y - frame.origin.y});
    // The local reference and the copied list stay valid should a handler end the sequence while
    // the loop runs.
    auto touch = touch_;
    for (const auto& recognizer : std::vector(recognizers_))
        recognizer->touchMoved(*touch);
    // Tested only after the loop, as a recogniser may just have cancelled the view's touches
    // through onRecognized.
    if (!viewCancelled_ && view_) {
        auto event = std::make_shared<UIEvent>();
        view_->touchesMovedWithEvent(setOf(touch).get(), event.get());
    }
    return true;
}

bool TouchScreen::up() {
    return lift(false);
}

bool TouchScreen::cancel() {
    return lift(true);
}

bool TouchScreen::lift(bool cancelled) {
    if (onHomeScreen_) {
        onHomeScreen_ = false;
        return true;
    }
    if (!touch_)
        return false;
    auto touch = touch_;
    for (const auto& recognizer : std::vector(recognizers_)) {
        if (cancelled)
            recognizer->touchCancelled(*touch);
        else
            recognizer->touchEnded(*touch);
    }
    if (cancelled) {
        cancelViewTouches();
    } else if (!viewCancelled_ && view_) {
        auto event = std::make_shared<UIEvent>();
        view_->touchesEndedWithEvent(setOf(touch).get(), event.get());
    }
    endSequence();
    return true;
}

void TouchScreen::cancelViewTouches() {
    if (viewCancelled_ || !view_ || !touch_)
        return;
    // Set before the view is told, so that a second recogniser, or a call from the view's own
    // handler, does not cancel twice.
    viewCancelled_ = true;
    auto event = std::make_shared<UIEvent>();
    view_->touchesCancelledWithEvent(setOf(touch_).get(), event.get());
}

void TouchScreen::endSequence() {
    // The callbacks hold this screen, and a recogniser can outlive the touch, so they are taken
    // off before the list is cleared.
    for (const auto& recognizer : recognizers_)
        recognizer->onRecognized = nullptr;
    recognizers_.clear();
    touch_.reset();
    window_.reset();
    view_.reset();
}

} // namespace platform
