#pragma once

#include <CoreFoundation/CFBase.h>

#include <string>
#include <vector>

// Tells the system that an application's preferences changed.
void GSSendAppPreferencesChanged(CFStringRef applicationID, CFStringRef key);

namespace platform::GraphicsServices {
struct Signal {
    std::string applicationID;
    std::string key;
};
// Every preference-changed signal sent in this process, in order.
const std::vector<Signal>& signals();
} // namespace platform::GraphicsServices
