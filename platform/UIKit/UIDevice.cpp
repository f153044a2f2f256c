#include <UIKit/UIDevice.h>

#include <Device/Backlight.h>
#include <Device/Device.h>
#include <runtime/objc.h>

namespace {
[[maybe_unused]] const Class registered = platform::runtime::registerClass("UIDevice", {});
}

Ref<UIDevice> UIDevice::currentDevice() {
    static auto device = std::make_shared<UIDevice>();
    return device;
}

float UIDevice::_backlightLevel() const {
    return platform::Backlight::shared().level();
}

UIDeviceOrientation UIDevice::orientation() const {
    return static_cast<UIDeviceOrientation>(platform::Device::profile().orientation);
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
    return platform::Device::profile().idiom == platform::Idiom::pad ? UIUserInterfaceIdiomPad
                                                                     : UIUserInterfaceIdiomPhone;
}
