/*
 * Registers the class by name during static initialisation and answers isLocked from the device
 * profile at each call, caching nothing.
 */
#include <SpringBoard/SBAwayController.h>

#include <Device/Device.h>
#include <runtime/objc.h>

namespace {
[[maybe_unused]] const Class registered = platform::runtime::registerClass("SBAwayController", {});
}

Ref<SBAwayController> SBAwayController::sharedAwayController() {
    static auto controller = std::make_shared<SBAwayController>();
    return controller;
}

bool SBAwayController::isLocked() const {
    return platform::Device::profile().locked;
}
