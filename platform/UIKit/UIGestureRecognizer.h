#pragma once

#include <Foundation/NSObject.h>

#include <functional>

class UITouch;
class UIView;
namespace platform {
class UIKitDriver;
} // namespace platform

enum UIGestureRecognizerState : long {
    UIGestureRecognizerStatePossible = 0,
    UIGestureRecognizerStateBegan = 1,
    UIGestureRecognizerStateChanged = 2,
    UIGestureRecognizerStateEnded = 3,
    UIGestureRecognizerStateCancelled = 4,
    UIGestureRecognizerStateFailed = 5,
};

// A recogniser attached to a view. It keeps its target weakly, as UIKit does, and sends the
// action at each change of a recognised gesture.
class UIGestureRecognizer : public NSObject {
  public:
    using Action = std::function<void(UIGestureRecognizer*)>;

    UIGestureRecognizerState state() const { return state_; }
    UIView* view() const { return view_; }

    // What the screen tells the recogniser of the touches on its view and the view's subviews.
    virtual void touchBegan(const UITouch& touch) = 0;
    virtual void touchMoved(const UITouch& touch) = 0;
    virtual void touchEnded(const UITouch& touch) = 0;
    virtual void touchCancelled(const UITouch& touch) = 0;

  protected:
    template <typename Target>
    static Action actionFor(const Ref<Target>& target,
                            void (Target::*action)(UIGestureRecognizer*)) {
        std::weak_ptr<Target> weak = target;
        return [weak, action](UIGestureRecognizer* recognizer) {
            if (auto alive = weak.lock())
                ((*alive).*action)(recognizer);
        };
    }
    explicit UIGestureRecognizer(Action action) : action_(std::move(action)) {}
    void setState(UIGestureRecognizerState state);
    // Tells the screen (through platform::UIKitDriver) that the gesture was recognised, so that
    // it cancels the view's touches.
    void recognized();

  private:
    friend class UIView;
    friend class platform::UIKitDriver;

    Action action_;
    std::function<void()> onRecognized_;
    UIGestureRecognizerState state_ = UIGestureRecognizerStatePossible;
    UIView* view_ = nullptr;
    int actionsSent_ = 0;
};
