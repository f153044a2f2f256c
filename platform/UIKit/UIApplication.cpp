/*
 * Answers for the application object from the device profile and the front-application tracker.
 * Opening a URL first passes the same scheme check that callers can make themselves, and only an
 * accepted URL reaches the recorder.
 */
#include <UIKit/UIApplication.h>

#include <Device/Device.h>
#include <Device/FrontApplication.h>
#include <Device/Recorder.h>
#include <Foundation/NSURL.h>
#include <SpringBoard/SBApplication.h>
#include <UIKit/UIWindow.h>

#include <algorithm>
#include <array>

Ref<UIApplication> UIApplication::sharedApplication() {
    static auto application = std::make_shared<UIApplication>();
    return application;
}

UIInterfaceOrientation UIApplication::statusBarOrientation() const {
    // The cast checks nothing, so the profile must hold one of the enum's values: 3 is landscape
    // right and 4 landscape left.
    return static_cast<UIInterfaceOrientation>(platform::Device::profile().interfaceOrientation);
}

Ref<SBApplication> UIApplication::_accessibilityFrontMostApplication() const {
    // One object for each application brought to the front, until the next change.
    static Ref<SBApplication> application;
    static int change = 0;
    const auto& front = platform::FrontApplication::shared();
    // A new count builds a new object even if the identifier is the same as before; while the
    // count is 0, the initial null is returned.
    if (change != front.changes()) {
        change = front.changes();
        const auto& identifier = front.bundleIdentifier();
        // No identifier gives null, while an empty one gives an application object built with a
        // null identifier.
        application =
            !identifier
                ? nullptr
                : std::make_shared<SBApplication>(
                      identifier->empty() ? nullptr : NSString::stringWithString(*identifier));
    }
    return application;
}

bool UIApplication::canOpenURL(const Ref<NSURL>& url) const {
    if (!url)
        return false;
    static constexpr std::array<std::string_view, 4> kSystemSchemes = {"prefs", "http", "https",
                                                                       "mailto"};
    const std::string scheme = url->scheme();
    const auto& schemes = platform::Device::profile().schemes;
    return std::find(kSystemSchemes.begin(), kSystemSchemes.end(), scheme) !=
               kSystemSchemes.end() ||
           std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

bool UIApplication::openURL(const Ref<NSURL>& url) {
    if (!canOpenURL(url))
        return false;
    platform::Recorder::shared().urlOpened(url->absoluteString());
    return true;
}
