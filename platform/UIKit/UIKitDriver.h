#pragma once

#include <UIKit/UIActionSheet.h>
#include <UIKit/UIGestureRecognizer.h>
#include <UIKit/UILongPressGestureRecognizer.h>
#include <UIKit/UIView.h>

#include <functional>

namespace platform {

// What works UIKit from outside, as the touch screen and the hosts do, and what they and the
// tests read of it: nothing an application on a phone can call, so it stands beside the classes
// rather than on them.
class UIKitDriver final {
  public:
    struct HandedOn {
        int began = 0, moved = 0, ended = 0, cancelled = 0;
    };
    // The touches UIKit's own handlers of the view handed on up the responder chain: those a
    // view of the system's did not take itself.
    static HandedOn handedOn(const UIView& view);
    // How many times the recogniser sent its action.
    static int actionsSent(const UIGestureRecognizer& recognizer);
    // Run once the recogniser's gesture is recognised; nothing when empty.
    static void onRecognized(UIGestureRecognizer& recognizer, std::function<void()> action);
    // A finger held on the view past the minimum duration, then lifted: what the screen reports
    // for a view that lies outside its windows, such as a navigation bar's button.
    static void holdAndLift(UILongPressGestureRecognizer& recognizer);
    // The sheet on screen in this process, if any.
    static Ref<UIActionSheet> visibleSheet();
};

} // namespace platform
