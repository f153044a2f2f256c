#include <TouchSurface/TouchView.h>

#include <Core/BacklightAccess.h>
#include <Core/SettingsFile.h>
#include <Core/SettingsKeys.h>
#include <Core/SystemVersion.h>
#include <TouchSurface/Singleton.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UITouch.h>

#include <optional>

namespace halvio {
namespace {

// 300 points of travel make the whole scale in vertical mode, 200 in horizontal mode.
constexpr double kVerticalDivisor = -300.0;
constexpr double kHorizontalDivisor = 200.0;

// "landscape" chooses the horizontal mode when missing; a present value is read again for its
// truth.
bool horizontalMode() {
    auto settings = readSettingsFile();
    if (!settings || !settings->valueForKey(kLandscapeKey))
        return true;
    auto again = readSettingsFile();
    auto value = again ? again->valueForKey(kLandscapeKey) : nullptr;
    return value && value->boolValue();
}

// Where the orientation comes from on this release; nothing below iOS 8. The interface's is
// taken as the device orientation that shows it, which has its value.
std::optional<UIDeviceOrientation> currentOrientation() {
    if (isIOS8Release())
        return static_cast<UIDeviceOrientation>(
            UIApplication::sharedApplication()->statusBarOrientation());
    if (kCFCoreFoundationVersionNumber >= kCFVersionIOS9)
        return UIDevice::currentDevice()->orientation();
    return std::nullopt;
}

// The change for a movement from P to C in the view's coordinates, by orientation and mode.
std::optional<double> levelChange(UIDeviceOrientation orientation, bool horizontal, CGPoint p,
                                  CGPoint c) {
    switch (orientation) {
    case UIDeviceOrientationPortrait:
        return horizontal ? (c.x - p.x) / kHorizontalDivisor : (c.y - p.y) / kVerticalDivisor;
    case UIDeviceOrientationPortraitUpsideDown:
        return horizontal ? (p.x - c.x) / kHorizontalDivisor : (p.y - c.y) / kVerticalDivisor;
    case UIDeviceOrientationLandscapeLeft:
        return horizontal ? (c.y - p.y) / kHorizontalDivisor : (p.x - c.x) / kVerticalDivisor;
    case UIDeviceOrientationLandscapeRight:
        return horizontal ? (p.y - c.y) / kHorizontalDivisor : (c.x - p.x) / kVerticalDivisor;
    default:
        return std::nullopt;
    }
}

} // namespace

void TouchView::touchesBeganWithEvent(NSSet*, UIEvent*) {
    isTouched_ = true;
    if (auto window = Singleton::sharedManager()->cw())
        window->setFrame(window->frame());
}

void TouchView::touchesMovedWithEvent(NSSet* touches, UIEvent* event) {
    if (!isTouched_)
        return;
    UIView::touchesMovedWithEvent(touches, event);
    auto touch = objc_cast<UITouch>(touches ? touches->anyObject() : nullptr);
    auto view = Singleton::sharedManager()->uv();
    CGPoint previous = touch ? touch->previousLocationInView(view.get()) : CGPoint{};
    CGPoint current = touch ? touch->locationInView(view.get()) : CGPoint{};
    const float level = readBacklightLevel();
    correctBacklightRange(level);
    const bool horizontal = horizontalMode();
    auto orientation = currentOrientation();
    if (!orientation)
        return;
    auto change = levelChange(*orientation, horizontal, previous, current);
    if (!change)
        return;
    setBacklightLevel(level + static_cast<float>(*change));
}

void TouchView::touchesEndedWithEvent(NSSet*, UIEvent*) {
    isTouched_ = false;
    const float level = readBacklightLevel();
    if (isIOS8Release())
        writeSpringBoardBacklightLevel(level);
}

void TouchView::touchesCancelledWithEvent(NSSet*, UIEvent*) {
    isTouched_ = false;
}

} // namespace halvio
