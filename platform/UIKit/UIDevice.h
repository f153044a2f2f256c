#pragma once

#include <Foundation/NSObject.h>

enum UIUserInterfaceIdiom : long { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

enum UIDeviceOrientation : long {
    UIDeviceOrientationUnknown = 0,
    UIDeviceOrientationPortrait = 1,
    UIDeviceOrientationPortraitUpsideDown = 2,
    UIDeviceOrientationLandscapeLeft = 3, // the home button on the right
    UIDeviceOrientationLandscapeRight = 4,
    UIDeviceOrientationFaceUp = 5,
    UIDeviceOrientationFaceDown = 6,
};

class UIDevice final : public NSObject {
  public:
    static Ref<UIDevice> currentDevice();

    // The private reading of the backlight level in force.
    float _backlightLevel() const;
    UIDeviceOrientation orientation() const;
    UIUserInterfaceIdiom userInterfaceIdiom() const;
};
