#include <UIKit/UIKitDriver.h>

namespace platform {

UIKitDriver::HandedOn UIKitDriver::handedOn(const UIView& view) {
    const auto& counted = view.handedOn_;
    return {counted.began, counted.moved, counted.ended, counted.cancelled};
}

int UIKitDriver::actionsSent(const UIGestureRecognizer& recognizer) {
    return recognizer.actionsSent_;
}

void UIKitDriver::onRecognized(UIGestureRecognizer& recognizer, std::function<void()> action) {
    recognizer.onRecognized_ = std::move(action);
}

void UIKitDriver::holdAndLift(UILongPressGestureRecognizer& recognizer) {
    UIGestureRecognizer& press = recognizer;
    press.setState(UIGestureRecognizerStateBegan);
    press.setState(UIGestureRecognizerStateEnded);
    press.setState(UIGestureRecognizerStatePossible);
}

Ref<UIActionSheet> UIKitDriver::visibleSheet() {
    return UIActionSheet::onScreen();
}

} // namespace platform
