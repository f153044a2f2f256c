#pragma once

// The settings store that the three deliverables share: one file of the mobile user, which is
// at the same time the preferences domain of the same name.
namespace halvio {

inline constexpr const char* kSettingsFile =
    "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
inline constexpr const char* kSettingsDomain = "com.tovalde.halviopro";

inline constexpr const char* kEnabledKey = "enabled";
inline constexpr const char* kAutoDismissKey = "autoDismiss";
inline constexpr const char* kDismissTimeKey = "dismissTime";
inline constexpr const char* kAlertStyleKey = "alertStyle";
inline constexpr const char* kSetAlphaKey = "setAlpha";
inline constexpr const char* kLandscapeKey = "landscape";
inline constexpr const char* kLumaStepKey = "lumaStep";
inline constexpr const char* kIncrementKey = "Increment";
inline constexpr const char* kForceModeKey = "forceMode";
inline constexpr const char* kDisablePrefix = "HVDisable-";

inline constexpr const char* kPreferenceChangedNotification =
    "com.tovalde.halviopro.preferencechanged";
inline constexpr const char* kSwitchOnNotification = "com.tovalde.halviopro-switchOn";
inline constexpr const char* kSwitchOffNotification = "com.tovalde.halviopro-switchOff";

} // namespace halvio
