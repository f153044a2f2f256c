#pragma once

#include <CoreGraphics/CGGeometry.h>
#include <UIKit/UIGestureRecognizer.h>

#include <cstdint>

// Recognised when one finger has stayed down for the minimum press duration without moving
// more than the allowable movement; then an action at the start, at every movement and at the
// end. More movement before that fails it.
class UILongPressGestureRecognizer final : public UIGestureRecognizer {
  public:
    template <typename Target>
    static Ref<UILongPressGestureRecognizer>
    initWithTargetAction(const Ref<Target>& target, void (Target::*action)(UIGestureRecognizer*)) {
        return std::make_shared<UILongPressGestureRecognizer>(actionFor(target, action));
    }
    explicit UILongPressGestureRecognizer(Action action) : UIGestureRecognizer(std::move(action)) {}
    ~UILongPressGestureRecognizer() override;

    double minimumPressDuration() const { return minimumPressDuration_; }
    void setMinimumPressDuration(double duration) { minimumPressDuration_ = duration; }
    double allowableMovement() const { return allowableMovement_; }

    void touchBegan(const UITouch& touch) override;
    void touchMoved(const UITouch& touch) override;
    void touchEnded(const UITouch& touch) override;
    void touchCancelled(const UITouch& touch) override;

  private:
    void recognize();
    void finish(UIGestureRecognizerState state);
    void stopTimer();

    double minimumPressDuration_ = 0.5;
    double allowableMovement_ = 10.0;
    CGPoint start_;
    bool tracking_ = false;
    uint64_t timer_ = 0;
};
