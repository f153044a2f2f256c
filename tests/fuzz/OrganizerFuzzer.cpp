// PreferenceOrganizer2's settings file, which another package writes and the switch reads at
// each alternate action to find where the pane is: the input is put on the device as that file,
// with and without PreferenceOrganizer2's library installed, and the pane's address is worked
// out from it.
#include "FuzzDevice.h"

#include <PaneURL.h>

#include <string>

namespace {

constexpr const char* kOrganizerSettings =
    "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";
constexpr const char* kOrganizerLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";

// Whatever the group is called, the address stays one "prefs:" URL of the pane, with nothing in
// the group's name able to end the root's value early.
void checkAddress(const std::string& url) {
    const std::string tail = "&path=Halvio%20Pro";
    if (!url.starts_with("prefs:root="))
        __builtin_trap();
    if (url == "prefs:root=Halvio%20Pro")
        return;
    if (!url.ends_with(tail))
        __builtin_trap();
    const std::string group = url.substr(11, url.size() - 11 - tail.size());
    if (group.empty() || group.find_first_of(":/?#[]@!$&'()*+,;= ") != std::string::npos)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDeviceRoot();
    fuzz::putFile(kOrganizerSettings, fuzz::bytesOf(data, size));
    fuzz::removeFile(kOrganizerLibrary);
    checkAddress(lumastep::paneURL());
    fuzz::putFile(kOrganizerLibrary, "");
    checkAddress(lumastep::paneURL());
    fuzz::clearDeviceLeftovers();
    return 0;
}
