#include <Core/BacklightAccess.h>

#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <GraphicsServices/GraphicsServices.h>
#include <SpringBoard/SBBrightnessController.h>
#include <UIKit/UIDevice.h>
#include <runtime/objc.h>

namespace halvio {
namespace {
constexpr const char* kSpringBoardPreferences =
    "/var/mobile/Library/Preferences/com.apple.springboard.plist";
// The lower bound is a double a little below zero, so tiny negative readings stay as they are.
constexpr double kLowerCorrectionBound = -0.01;
} // namespace

float readBacklightLevel() {
    if (!objc_getClass("UIDevice"))
        return 0.0f;
    return UIDevice::currentDevice()->_backlightLevel();
}

void setBacklightLevel(float level) {
    if (objc_getClass("SBBrightnessController"))
        SBBrightnessController::sharedBrightnessController()->setBrightnessLevel(level);
}

void writeSpringBoardBacklightLevel(float level) {
    // No lock: SpringBoard is this file's only writer while it runs, and this is the one write
    // it makes of it, on its main thread.
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    auto preferences = stored ? stored->mutableCopy() : NSMutableDictionary::dictionary();
    preferences->setObjectForKey(NSNumber::numberWithFloat(level), "SBBacklightLevel2");
    preferences->writeToFileAtomically(kSpringBoardPreferences, true);
    GSSendAppPreferencesChanged(CFSTR("com.apple.springboard"), CFSTR("SBEnableALS"));
}

void correctBacklightRange(float reading) {
    if (reading >= 1.0f)
        setBacklightLevel(1.0f);
    if (static_cast<double>(reading) <= kLowerCorrectionBound)
        setBacklightLevel(0.0f);
}

} // namespace halvio
