#pragma once

#include <Device/DeviceProfile.h>

#include <filesystem>
#include <functional>

// The simulated device as one process sees it: its root and its profile.
namespace platform::Device {

// Sets the root, the profile and the backlight, and tells the frameworks (which set
// kCFCoreFoundationVersionNumber from it, and shape their classes by the release).
// A host calls it once, before any deliverable is loaded.
void configure(const std::filesystem::path& root, const DeviceProfile& profile);
const DeviceProfile& profile();
DeviceProfile& mutableProfile();

// Runs at every configure, for the platform classes whose shape depends on the release.
void onConfigure(std::function<void(const DeviceProfile&)> observer);

} // namespace platform::Device
