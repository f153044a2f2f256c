#pragma once

#include <CoreFoundation/CFNotificationCenter.h>

namespace halvio {

// Refreshes tweakSettings, and appDisabled for the application last seen in front, from the
// settings domain in one bulk request. Also the observer of the preference-changed
// notification; the callback's arguments are not looked at.
void loadSettings(CFNotificationCenterRef center = nullptr, void* observer = nullptr,
                  CFStringRef name = {}, const void* object = nullptr,
                  CFDictionaryRef userInfo = nullptr);

} // namespace halvio
