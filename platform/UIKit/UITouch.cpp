/*
 * Converts a touch's stored window positions into a view's coordinates; a null view leaves them
 * unconverted.
 */
#include <UIKit/UITouch.h>

#include <UIKit/UIView.h>

CGPoint UITouch::locationInView(const UIView* view) const {
    return view ? view->convertFromWindow(location_) : location_;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const {
    return view ? view->convertFromWindow(previous_) : previous_;
}
