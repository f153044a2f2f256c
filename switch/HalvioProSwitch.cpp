#include "HalvioProSwitch.h"

#include "PaneURL.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSFileCoordinator.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSURL.h>
#include <UIKit/UIApplication.h>
#include <runtime/objc.h>

namespace {

constexpr const char* kSettingsFile = "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
constexpr const char* kEnabled = "enabled";
constexpr const char* kSwitchOn = "com.tovalde.halviopro-switchOn";
constexpr const char* kSwitchOff = "com.tovalde.halviopro-switchOff";

} // namespace

// Flipswitch makes the principal class by the name in Info.plist once the bundle has loaded.
OBJC_IMPLEMENTATION(HalvioProSwitch);

FSSwitchState HalvioProSwitch::stateForSwitchIdentifier(const std::string&) {
    auto settings = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    auto enabled = settings ? settings->objectForKey(kEnabled) : nullptr;
    return !enabled || enabled->boolValue() ? FSSwitchStateOn : FSSwitchStateOff;
}

void HalvioProSwitch::applyStateForSwitchIdentifier(FSSwitchState newState, const std::string&) {
    if (newState != FSSwitchStateOn && newState != FSSwitchStateOff)
        return;
    const bool on = newState == FSSwitchStateOn;
    // The tweak's settings controller and the pane hear of the change before the file holds it;
    // they do not read "enabled" back from this file on the notification.
    CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                         on ? kSwitchOn : kSwitchOff, nullptr, nullptr, true);
    // The pane and the settings controller write the same file through the preferences system,
    // which takes the file's turn for each of its writes. Held from the read to the write, and
    // only there, the turn keeps a change of theirs from being overwritten by the whole-file
    // rewrite, even one they make on hearing the notification.
    NSFileCoordinator::initWithFilePresenter(nullptr)
        ->coordinateWritingItemAtURLOptionsErrorByAccessor(
            NSURL::fileURLWithPath(kSettingsFile), NSFileCoordinatorWritingForMerging, nullptr,
            [on](const Ref<NSURL>& url) {
                auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(url->path());
                if (!settings)
                    settings = NSMutableDictionary::dictionary();
                settings->setObjectForKey(NSNumber::numberWithBool(on), kEnabled);
                settings->writeToFileAtomically(url->path(), true);
            });
}

void HalvioProSwitch::applyAlternateActionForSwitchIdentifier(const std::string&) {
    UIApplication::sharedApplication()->openURL(NSURL::URLWithString(lumastep::paneURL()));
}
