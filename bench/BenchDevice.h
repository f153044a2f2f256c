#pragma once

#include <Foundation/PropertyList.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

inline constexpr const char* kSettingsFile =
    "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
inline constexpr const char* kDomain = "com.tovalde.halviopro";
inline constexpr const char* kTweakLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/HalvioPro2.dylib";
inline constexpr int kListedApplications = 100;

// A fresh device root with the package installed, configured for this process; removed at exit.
std::filesystem::path makeDevice();

// The settings file of a user who has set every option and listed a hundred applications, in
// the format its last writer leaves: binary from the preferences system, XML from the switch.
void writeSettings(PropertyList::Format format);

// The keys loadSettings looks at, as one request each would name them.
std::vector<std::string> loadedKeys(const std::string& frontApplication);

std::string listedApplication(int index);

} // namespace bench
