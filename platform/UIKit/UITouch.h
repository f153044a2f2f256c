#pragma once

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/NSObject.h>

class UIView;
class UIWindow;

// One finger on the screen. Positions are kept in its window's coordinates and given in any
// view's on request.
class UITouch final : public NSObject {
  public:
    UITouch(UIWindow* window, CGPoint location)
        : window_(window), location_(location), previous_(location) {}

    CGPoint locationInView(const UIView* view) const;
    CGPoint previousLocationInView(const UIView* view) const;
    UIWindow* window() const { return window_; }

    void moveTo(CGPoint location) {
        previous_ = location_;
        location_ = location;
    }
    CGPoint windowLocation() const { return location_; }

  private:
    UIWindow* window_;
    CGPoint location_;
    CGPoint previous_;
};
