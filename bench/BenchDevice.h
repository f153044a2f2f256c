#pragma once

#include <Foundation/PropertyList.h>

#include <filesystem>
#include <string>

namespace bench {

inline constexpr const char* kSettingsFile =
    "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
inline constexpr const char* kDomain = "com.tovalde.halviopro";
inline constexpr const char* kTweakLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/HalvioPro2.dylib";
// The size of the per-application list in the realistic settings file.
inline constexpr int kListedApplications = 100;

// A fresh device root with the package installed, configured for this process; removed at exit.
std::filesystem::path makeDevice();

// The settings file of a user who has set every option and listed this many applications, in
// the bytes its last writer leaves: binary from the preferences system, XML from the switch.
// The variant flips one option that no benchmark's work looks at, for a file that changed.
std::string settingsBytes(platform::PropertyList::Format format, int listed, bool variant = false);

// Puts the settings file in place through the platform's atomic write.
void writeSettings(platform::PropertyList::Format format, int listed = kListedApplications);

// Replaces the settings file as another program would, renaming a new file over it, without the
// flush that the platform's write makes: for changing the file between two timed movements.
void replaceSettings(const std::string& bytes);

// The host path of the settings file, for reading it beneath the platform.
std::string settingsHostPath();

std::string listedApplication(int index);

} // namespace bench
