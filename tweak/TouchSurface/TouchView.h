#pragma once

#include <UIKit/UIView.h>

namespace halvio {

// The view that fills the overlay and turns finger movement into backlight changes. Its only
// state is whether a touch is on it; each movement works from the touch's two positions and a
// fresh reading of the level.
class TouchView final : public UIView {
  public:
    using UIView::UIView;
    static Ref<TouchView> init() { return std::make_shared<TouchView>(); }
    static Ref<TouchView> initWithFrame(CGRect frame) { return std::make_shared<TouchView>(frame); }

    bool isTouched() const { return isTouched_; }

    void touchesBeganWithEvent(NSSet* touches, UIEvent* event) override;
    void touchesMovedWithEvent(NSSet* touches, UIEvent* event) override;
    void touchesEndedWithEvent(NSSet* touches, UIEvent* event) override;
    void touchesCancelledWithEvent(NSSet* touches, UIEvent* event) override;

  private:
    bool isTouched_ = false;
};

} // namespace halvio
