#include <UIKit/UIGestureRecognizer.h>

void UIGestureRecognizer::setState(UIGestureRecognizerState state) {
    state_ = state;
    bool sendsAction =
        state == UIGestureRecognizerStateBegan || state == UIGestureRecognizerStateChanged ||
        state == UIGestureRecognizerStateEnded || state == UIGestureRecognizerStateCancelled;
    if (!sendsAction)
        return;
    ++actionsSent_;
    // The recogniser stays alive through its own action, even if the action drops its view.
    auto self = shared_from_this();
    if (action_)
        action_(this);
}

void UIGestureRecognizer::recognized() {
    if (onRecognized_)
        onRecognized_();
}
