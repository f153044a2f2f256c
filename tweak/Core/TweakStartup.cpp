/*
 * Connects the library to SpringBoard when it loads. tweakStartup registers the two step listeners
 * with Activator, fills the settings snapshot, subscribes to the Darwin notifications and installs
 * the front-display hooks. From then on notifications drive loadSettings and the settings
 * controller, while the hooks drive frontDisplayChanged.
 */
#include <Activator/LAActivator.h>
#include <Core/FrontApplicationSuspension.h>
#include <Core/HalvioController.h>
#include <Core/SettingsKeys.h>
#include <Core/SettingsLoader.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <Foundation/NSAutoreleasePool.h>
#include <StepListeners/BrightnessListener.h>
#include <Substrate/substrate.h>

// The notification callbacks hand the notifications on to the settings controller; their
// arguments are not looked at.
CF_EXPORT void prefsChanged(CFNotificationCenterRef, void*, CFStringRef, const void*,
                            CFDictionaryRef) {
    // The flag must be up before updateSettings runs, as setEnabled reads it to tell a value that
    // came from the store from one it still has to write.
    halvio::HalvioController::sharedInstance()->setPrefsChangedFromSettings(true);
    halvio::HalvioController::sharedInstance()->updateSettings();
}

CF_EXPORT void switchToggleOn(CFNotificationCenterRef, void*, CFStringRef, const void*,
                              CFDictionaryRef) {
    halvio::HalvioController::sharedInstance()->setEnabled(true);
}

CF_EXPORT void switchToggleOff(CFNotificationCenterRef, void*, CFStringRef, const void*,
                               CFDictionaryRef) {
    halvio::HalvioController::sharedInstance()->setEnabled(false);
}

namespace halvio {
namespace {

void observe(CFNotificationCallback callback, const char* name) {
    // The Darwin centre carries notifications between processes by name alone, so the callbacks
    // have to fetch the new values themselves.
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr, callback,
                                    CFSTR(name), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

void hookSpringBoard() {
    Class springBoard = objc_getClass("SpringBoard");
    // Each hook stores the implementation it replaced in the pointer given last, through which the
    // replacement calls on to SpringBoard's own code.
    MSHookMessageEx(springBoard, "frontDisplayDidChange",
                    reinterpret_cast<IMP>(replacedFrontDisplayDidChange),
                    &originalFrontDisplayDidChange);
    MSHookMessageEx(springBoard, "frontDisplayDidChange:",
                    reinterpret_cast<IMP>(replacedFrontDisplayDidChangeWithDisplay),
                    &originalFrontDisplayDidChangeWithDisplay);
}

// Wires the library into SpringBoard once, as the library's static initialiser, after the
// window listener's class has registered itself. Nothing set up here is ever undone.
__attribute__((constructor)) void tweakStartup() {
    auto pool = std::make_shared<NSAutoreleasePool>();
    // The status fixes the direction: 0 steps brighter, 1 darker.
    auto up = BrightnessListener::initWithStatus(0);
    auto down = BrightnessListener::initWithStatus(1);
    LAActivator::sharedInstance()->registerListenerForName(up, "com.tovalde.brightnesslistener.up");
    LAActivator::sharedInstance()->registerListenerForName(down,
                                                           "com.tovalde.brightnesslistener.down");
    // Observing before the first load means that a change posted in between still leads to another
    // load.
    observe(loadSettings, kPreferenceChangedNotification);
    loadSettings();
    // A second observer of the same notification: loadSettings refreshes the snapshot, which has
    // no "enabled" field, and this one brings that state to the controller.
    observe(prefsChanged, kPreferenceChangedNotification);
    observe(switchToggleOn, kSwitchOnNotification);
    observe(switchToggleOff, kSwitchOffNotification);
    hookSpringBoard();
    up.reset();
    down.reset();
    pool->drain();
}

} // namespace
} // namespace halvio
