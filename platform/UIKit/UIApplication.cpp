#include <UIKit/UIApplication.h>

#include <Device/Device.h>
#include <SpringBoard/FrontApplication.h>
#include <UIKit/UIWindow.h>

Ref<UIApplication> UIApplication::sharedApplication() {
    static auto application = std::make_shared<UIApplication>();
    return application;
}

long UIApplication::statusBarOrientation() const {
    return platform::Device::profile().interfaceOrientation;
}

Ref<SBApplication> UIApplication::_accessibilityFrontMostApplication() const {
    return platform::FrontApplication::shared().application();
}
