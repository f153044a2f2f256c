#pragma once

#include <CoreFoundation/CFBase.h>

// Tells the system that an application's preferences changed.
void GSSendAppPreferencesChanged(CFStringRef applicationID, CFStringRef key);
