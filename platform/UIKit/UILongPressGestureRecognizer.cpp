#include <UIKit/UILongPressGestureRecognizer.h>

#include <CoreFoundation/RunLoop.h>
#include <UIKit/UITouch.h>

#include <cmath>

UILongPressGestureRecognizer::~UILongPressGestureRecognizer() {
    stopTimer();
}

void UILongPressGestureRecognizer::stopTimer() {
    if (timer_)
        platform::RunLoop::main().cancelTimer(timer_);
    timer_ = 0;
}

void UILongPressGestureRecognizer::touchBegan(const UITouch& touch) {
    // Another touch while one is tracked neither restarts the timer nor moves the starting point.
    if (tracking_)
        return;
    tracking_ = true;
    setState(UIGestureRecognizerStatePossible);
    start_ = touch.windowLocation();
    // Weak, so that a pending timer does not keep the recogniser alive.
    std::weak_ptr<UILongPressGestureRecognizer> weak = retained(this);
    timer_ = platform::RunLoop::main().addTimer(minimumPressDuration_, false, [weak] {
        if (auto self = weak.lock())
            self->recognize();
    });
}

void UILongPressGestureRecognizer::recognize() {
    timer_ = 0;
    if (!tracking_ || state() != UIGestureRecognizerStatePossible)
        return;
    setState(UIGestureRecognizerStateBegan);
    recognized();
}

void UILongPressGestureRecognizer::touchMoved(const UITouch& touch) {
    if (!tracking_)
        return;
    if (state() == UIGestureRecognizerStatePossible) {
        CGPoint at = touch.windowLocation();
        // Measured in a straight line from the start: with the default of 10, a move of 6 across
        // and 8 down is exactly 10 and still allowed.
        if (std::hypot(at.x - start_.x, at.y - start_.y) > allowableMovement_) {
            stopTimer();
            setState(UIGestureRecognizerStateFailed);
        }
    } else if (state() == UIGestureRecognizerStateBegan ||
               state() == UIGestureRecognizerStateChanged) {
        setState(UIGestureRecognizerStateChanged);
    }
}

void UILongPressGestureRecognizer::finish(UIGestureRecognizerState ending) {
    stopTimer();
    // Only a press that had begun reports its ending; a short tap or a failed press goes back to
    // possible without an action.
    bool recognized =
        state() == UIGestureRecognizerStateBegan || state() == UIGestureRecognizerStateChanged;
    tracking_ = false;
    if (recognized)
        setState(ending);
    setState(UIGestureRecognizerStatePossible);
}

void UILongPressGestureRecognizer::touchEnded(const UITouch&) {
    finish(UIGestureRecognizerStateEnded);
}

void UILongPressGestureRecognizer::touchCancelled(const UITouch&) {
    finish(UIGestureRecognizerStateCancelled);
}
