/*
 * Creates buttons, runs the actions registered on them and stores their normal-state image.
 */
#include <UIKit/UIButton.h>

Ref<UIButton> UIButton::buttonWithType(UIButtonType type) {
    return std::make_shared<UIButton>(type);
}

void UIButton::sendActionsForControlEvents(unsigned long events) {
    // An action may release the button or add targets, so the button is held and a copy of the
    // list is walked.
    auto self = shared_from_this();
    for (const auto& target : std::vector(targets_))
        if (target.events & events)
            target.action();
}

void UIButton::setBackgroundImageForState(Ref<UIImage> image, UIControlState state) {
    if (state == UIControlStateNormal)
        backgroundImage_ = std::move(image);
}
