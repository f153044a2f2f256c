#pragma once

#include <Foundation/NSObject.h>

enum UIUserInterfaceIdiom : long { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

class UIDevice final : public NSObject {
  public:
    static Ref<UIDevice> currentDevice();

    // The private reading of the backlight level in force.
    float _backlightLevel() const;
    // 1 portrait, 2 upside down, 3 and 4 landscape, 5 face up, 6 face down.
    long orientation() const;
    UIUserInterfaceIdiom userInterfaceIdiom() const;
};
