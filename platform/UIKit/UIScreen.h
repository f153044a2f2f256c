#pragma once

#include <CoreGraphics/CGGeometry.h>
#include <Foundation/NSObject.h>

class UIScreen final : public NSObject {
  public:
    static Ref<UIScreen> mainScreen();
    // From iOS 8 on the bounds follow the interface orientation; before, they stay portrait.
    CGRect bounds() const;
    double scale() const;
};
