/*
 * Holds one modally presented controller at a time: a null controller, or one arriving while
 * another is held, is dropped without running its completion.
 */
#include <UIKit/UIViewController.h>

void UIViewController::presentViewControllerAnimatedCompletion(Ref<UIViewController> controller,
                                                               bool,
                                                               std::function<void()> completion) {
    if (!controller || presented_)
        return;
    presented_ = std::move(controller);
    if (completion)
        completion();
}

void UIViewController::dismissModalViewControllerAnimated(bool) {
    presented_.reset();
}
