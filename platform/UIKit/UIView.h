#pragma once

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/NSSet.h>
#include <UIKit/UIColor.h>
#include <UIKit/UIEvent.h>

#include <vector>

class UIGestureRecognizer;
namespace platform {
class UIKitDriver;
} // namespace platform

class UIView : public NSObject {
  public:
    UIView() = default;
    explicit UIView(CGRect frame) : frame_(frame) {}
    static Ref<UIView> initWithFrame(CGRect frame) { return std::make_shared<UIView>(frame); }

    CGRect frame() const { return frame_; }
    virtual void setFrame(CGRect frame) { frame_ = frame; }
    const Ref<UIColor>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(Ref<UIColor> color) { backgroundColor_ = std::move(color); }
    double alpha() const { return alpha_; }
    void setAlpha(double alpha) { alpha_ = alpha; }
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }

    void addSubview(const Ref<UIView>& view);
    const std::vector<Ref<UIView>>& subviews() const { return subviews_; }
    UIView* superview() const { return superview_; }

    void addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer);
    const std::vector<Ref<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // The deepest visible view under the point, given in this view's coordinates.
    UIView* hitTest(CGPoint point);
    // The point, in this view's coordinates, of a point in its window's.
    CGPoint convertFromWindow(CGPoint point) const;

    // UIKit's own handlers, which hand the touches on up the responder chain; here they count
    // what was handed on, for the drivers (platform::UIKitDriver) to read.
    virtual void touchesBeganWithEvent(NSSet* touches, UIEvent* event);
    virtual void touchesMovedWithEvent(NSSet* touches, UIEvent* event);
    virtual void touchesEndedWithEvent(NSSet* touches, UIEvent* event);
    virtual void touchesCancelledWithEvent(NSSet* touches, UIEvent* event);

  private:
    friend class platform::UIKitDriver;
    struct HandedOn {
        int began = 0, moved = 0, ended = 0, cancelled = 0;
    };

    CGRect frame_;
    Ref<UIColor> backgroundColor_;
    double alpha_ = 1.0;
    bool hidden_ = false;
    std::vector<Ref<UIView>> subviews_;
    UIView* superview_ = nullptr;
    std::vector<Ref<UIGestureRecognizer>> recognizers_;
    HandedOn handedOn_;
};
