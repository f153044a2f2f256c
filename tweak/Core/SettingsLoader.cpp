/*
 * Turns the preferences domain into the tweakSettings snapshot. loadSettings fetches all keys at
 * once through copyDomain, then the typed helpers pick each value or its default. It runs once
 * directly at start-up and again at each preference-changed notification.
 */
#include <Core/SettingsLoader.h>

#include <Core/ProcessState.h>
#include <Core/SettingsKeys.h>
#include <CoreFoundation/CFPreferences.h>

namespace halvio {
namespace {

Ref<NSDictionary> copyDomain() {
    auto keys = CFPreferencesCopyKeyList(CFSTR(kSettingsDomain), kCFPreferencesCurrentUser,
                                         kCFPreferencesAnyHost);
    // Without a key list there is nothing to fetch; the empty dictionary makes every lookup fall
    // back to its default and gives loadSettings an object to dereference.
    if (!keys)
        return std::make_shared<NSDictionary>();
    return CFPreferencesCopyMultiple(keys.get(), CFSTR(kSettingsDomain), kCFPreferencesCurrentUser,
                                     kCFPreferencesAnyHost);
}

bool boolSetting(const NSDictionary& values, const char* key, bool fallback) {
    auto value = values.objectForKey(key);
    return value ? value->boolValue() : fallback;
}

float floatSetting(const NSDictionary& values, const char* key, float fallback) {
    auto value = values.objectForKey(key);
    return value ? value->floatValue() : fallback;
}

int32_t intSetting(const NSDictionary& values, const char* key, int32_t fallback) {
    auto value = values.objectForKey(key);
    return value ? value->intValue() : fallback;
}

} // namespace

void loadSettings(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    auto values = copyDomain();
    // A fresh TweakSettings supplies the fallbacks, so the defaults stand in one place: with
    // "dismissTime" missing, the field becomes 5.0 whatever it held before.
    const TweakSettings defaults;
    tweakSettings.autoDismiss = boolSetting(*values, kAutoDismissKey, defaults.autoDismiss);
    tweakSettings.dismissTime = floatSetting(*values, kDismissTimeKey, defaults.dismissTime);
    tweakSettings.alertStyle = intSetting(*values, kAlertStyleKey, defaults.alertStyle);
    tweakSettings.setAlpha = floatSetting(*values, kSetAlphaKey, defaults.setAlpha);
    tweakSettings.lumaStep = boolSetting(*values, kLumaStepKey, defaults.lumaStep);
    tweakSettings.Increment = floatSetting(*values, kIncrementKey, defaults.Increment);
    tweakSettings.forceMode = boolSetting(*values, kForceModeKey, defaults.forceMode);
    // Until an application has been recorded there is no key to build, so appDisabled keeps its
    // value.
    if (frontAppIdentifier)
        appDisabled = boolSetting(
            *values, (kDisablePrefix + frontAppIdentifier->UTF8String()).c_str(), false);
}

} // namespace halvio
