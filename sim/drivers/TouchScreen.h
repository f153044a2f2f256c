#pragma once

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/NSObject.h>

#include <vector>

class UIGestureRecognizer;
class UITouch;
class UIView;
class UIWindow;

namespace platform {

// The device's screen: one finger at a time, in screen points. A touch goes to the topmost
// shown window under the finger and the deepest view there, as UIKit hit-tests, and stays with
// that view until it ends. The gesture recognisers of the view and its ancestors see the touch
// too; once one recognises its gesture, the view's touches are cancelled.
class TouchScreen final {
  public:
    static TouchScreen& shared();

    // False when the finger is already down, or up when asked to lift.
    bool down(CGPoint point);
    bool move(CGPoint point);
    bool up();
    bool cancel();

    bool fingerDown() const { return touch_ != nullptr || onHomeScreen_; }
    // Touches that found no window of the process and went to the home screen beneath.
    int touchesToHomeScreen() const { return touchesToHomeScreen_; }

  private:
    bool lift(bool cancelled);
    void cancelViewTouches();
    void endSequence();

    Ref<UITouch> touch_;
    // The window the touch began in lives as long as the touch, as in UIKit: a window replaced
    // under the finger (the overlay shown anew) still places the touch, and its view's
    // superview, which are plain pointers, stay valid.
    Ref<UIWindow> window_;
    Ref<UIView> view_;
    std::vector<Ref<UIGestureRecognizer>> recognizers_;
    bool viewCancelled_ = false;
    bool onHomeScreen_ = false;
    int touchesToHomeScreen_ = 0;
};

} // namespace platform
