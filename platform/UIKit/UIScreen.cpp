/*
 * Reports the main screen's size and scale from the device profile, which stores the size in
 * portrait.
 */
#include <UIKit/UIScreen.h>

#include <CoreFoundation/CFBase.h>
#include <Device/Device.h>
#include <UIKit/UIApplication.h>

namespace {
constexpr double kIOS8 = 1140.1;
}

Ref<UIScreen> UIScreen::mainScreen() {
    static auto screen = std::make_shared<UIScreen>();
    return screen;
}

CGRect UIScreen::bounds() const {
    const auto& profile = platform::Device::profile();
    auto orientation = UIApplication::sharedApplication()->statusBarOrientation();
    bool landscape = orientation == UIInterfaceOrientationLandscapeLeft ||
                     orientation == UIInterfaceOrientationLandscapeRight;
    // A 320 by 568 profile gives 568 by 320 in landscape from this version on, and 320 by 568 in
    // every other case.
    if (landscape && kCFCoreFoundationVersionNumber >= kIOS8)
        return CGRectMake(0, 0, profile.screenHeight, profile.screenWidth);
    return CGRectMake(0, 0, profile.screenWidth, profile.screenHeight);
}

double UIScreen::scale() const {
    return platform::Device::profile().scale;
}
