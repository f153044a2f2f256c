#include <Activator/LAActivator.h>
#include <Core/SettingsKeys.h>
#include <Core/SettingsLoader.h>
#include <CoreFoundation/CFNotificationCenter.h>
#include <Foundation/NSAutoreleasePool.h>
#include <StepListeners/BrightnessListener.h>

namespace halvio {
namespace {

// Wires the library into SpringBoard once, as the library's static initialiser, after the
// window listener's class has registered itself. Nothing set up here is ever undone.
__attribute__((constructor)) void tweakStartup() {
    auto pool = std::make_shared<NSAutoreleasePool>();
    auto up = BrightnessListener::initWithStatus(0);
    auto down = BrightnessListener::initWithStatus(1);
    LAActivator::sharedInstance()->registerListenerForName(up, "com.tovalde.brightnesslistener.up");
    LAActivator::sharedInstance()->registerListenerForName(down,
                                                           "com.tovalde.brightnesslistener.down");
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                    loadSettings, CFSTR(kPreferenceChangedNotification), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    loadSettings();
    up.reset();
    down.reset();
    pool->drain();
}

} // namespace
} // namespace halvio
