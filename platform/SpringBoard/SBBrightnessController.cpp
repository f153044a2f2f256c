/*
 * Forwards each brightness level to the shared backlight and keeps none itself; the class name is
 * registered during static initialisation, the instance made on first use.
 */
#include <SpringBoard/SBBrightnessController.h>

#include <Device/Backlight.h>
#include <runtime/objc.h>

namespace {
[[maybe_unused]] const Class registered =
    platform::runtime::registerClass("SBBrightnessController", {});
}

Ref<SBBrightnessController> SBBrightnessController::sharedBrightnessController() {
    static auto controller = std::make_shared<SBBrightnessController>();
    return controller;
}

void SBBrightnessController::setBrightnessLevel(float level) {
    platform::Backlight::shared().set(level);
}
