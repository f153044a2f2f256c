/*
 * Keeps the shared state in step with the application in front. The two hook replacements run
 * SpringBoard's own code first and then meet in frontDisplayChanged, which records the front
 * application's identifier, reads that application's disable key and closes the overlay. The
 * listeners test the resulting appDisabled at each event.
 */
#include <Core/FrontApplicationSuspension.h>

#include <Core/ProcessState.h>
#include <Core/SettingsKeys.h>
#include <Foundation/NSDictionary.h>
#include <SpringBoard/SBApplication.h>
#include <SpringBoard/SBAwayController.h>
#include <UIKit/UIApplication.h>
#include <WindowListener/DismissOverlay.h>

namespace halvio {

IMP originalFrontDisplayDidChange = nullptr;
IMP originalFrontDisplayDidChangeWithDisplay = nullptr;

namespace {

// A system without the lock controller never counts as locked.
bool deviceLocked() {
    return objc_getClass("SBAwayController") &&
           SBAwayController::sharedAwayController()->isLocked();
}

void followFrontApplication() {
    auto application = UIApplication::sharedApplication()->_accessibilityFrontMostApplication();
    auto identifier = application ? application->bundleIdentifier() : nullptr;
    // With no application in front the last identifier stays, and an equal one is not replaced. A
    // new one is rebuilt from its characters.
    if (identifier && (!frontAppIdentifier || !frontAppIdentifier->isEqual(*identifier)))
        frontAppIdentifier = NSString::stringWithString(identifier->UTF8String());
}

// Needs frontAppIdentifier to be set, which the caller checks. For "com.example.app" the key is
// "HVDisable-com.example.app"; a missing file or key gives false.
void readAppDisabled() {
    auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    auto listed = settings
                      ? settings->objectForKey(kDisablePrefix + frontAppIdentifier->UTF8String())
                      : nullptr;
    appDisabled = listed && listed->boolValue();
}

} // namespace

void replacedFrontDisplayDidChange(SpringBoard* self, SEL selector) {
    if (originalFrontDisplayDidChange)
        reinterpret_cast<void (*)(SpringBoard*, SEL)>(originalFrontDisplayDidChange)(self,
                                                                                     selector);
    frontDisplayChanged();
}

void replacedFrontDisplayDidChangeWithDisplay(SpringBoard* self, SEL selector, id display) {
    if (originalFrontDisplayDidChangeWithDisplay)
        reinterpret_cast<void (*)(SpringBoard*, SEL, id)>(originalFrontDisplayDidChangeWithDisplay)(
            self, selector, display);
    frontDisplayChanged();
}

void frontDisplayChanged() {
    // While locked, the identifier, appDisabled and the overlay all stay as they were.
    if (deviceLocked())
        return;
    followFrontApplication();
    if (frontAppIdentifier)
        readAppDisabled();
    dismissOverlay();
}

} // namespace halvio
