#pragma once

#include <Device/DeviceProfile.h>
#include <Device/ErrorOr.h>

#include <string>

namespace sim {

// Sets one KEY=VALUE setting of the profile as `device` takes it; an error for a key or value it
// does not take, leaving the profile as it was.
platform::ErrorOr<void> setDeviceSetting(platform::DeviceProfile& profile, const std::string& key,
                                         const std::string& value);

// The keys `device` takes, as help lists them.
const char* deviceSettingsHelp();

} // namespace sim
