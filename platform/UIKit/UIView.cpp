#include <UIKit/UIView.h>

#include <UIKit/UIGestureRecognizer.h>

namespace {
// Views this faint take no touches, as in UIKit.
constexpr double kMinimumTouchAlpha = 0.01;
} // namespace

void UIView::addSubview(const Ref<UIView>& view) {
    if (!view || view.get() == this)
        return;
    view->superview_ = this;
    subviews_.push_back(view);
}

void UIView::addGestureRecognizer(const Ref<UIGestureRecognizer>& recognizer) {
    if (!recognizer)
        return;
    recognizer->view_ = this;
    recognizers_.push_back(recognizer);
}

UIView* UIView::hitTest(CGPoint point) {
    if (hidden_ || alpha_ < kMinimumTouchAlpha)
        return nullptr;
    // Ends the search for the subviews too, so any part of them outside this view takes no
    // touches.
    if (!CGRectContainsPoint(CGRectMake(0, 0, frame_.size.width, frame_.size.height), point))
        return nullptr;
    // The last added subview lies in front, so it is asked first.
    for (auto view = subviews_.rbegin(); view != subviews_.rend(); ++view) {
        // A point at 30, 50 over a subview placed at 10, 20 becomes 20, 30 inside it.
        CGPoint inside{point.x - (*view)->frame_.origin.x, point.y - (*view)->frame_.origin.y};
        if (UIView* hit = (*view)->hitTest(inside))
            return hit;
    }
    return this;
}

CGPoint UIView::convertFromWindow(CGPoint point) const {
    // The window is the view without a superview; its own frame places it on the screen.
    for (const UIView* view = this; view && view->superview_; view = view->superview_) {
        point.x -= view->frame_.origin.x;
        point.y -= view->frame_.origin.y;
    }
    return point;
}

void UIView::touchesBeganWithEvent(NSSet*, UIEvent*) {
    ++handedOn_.began;
}
void UIView::touchesMovedWithEvent(NSSet*, UIEvent*) {
    ++handedOn_.moved;
}
void UIView::touchesEndedWithEvent(NSSet*, UIEvent*) {
    ++handedOn_.ended;
}
void UIView::touchesCancelledWithEvent(NSSet*, UIEvent*) {
    ++handedOn_.cancelled;
}
