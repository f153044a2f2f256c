#pragma once

#include <Device/DeviceProfile.h>
#include <Device/ErrorOr.h>

#include <string>
#include <vector>

namespace sim {

// Sets one KEY=VALUE setting of the profile as `device` takes it; an error for a key or value it
// does not take, leaving the profile as it was. One table holds the keys, their help and how
// each is read.
platform::ErrorOr<void> setDeviceSetting(platform::DeviceProfile& profile, const std::string& key,
                                         const std::string& value);

// The keys `device` takes, in the table's order.
std::vector<std::string> deviceSettingKeys();

// The keys with what each takes, as help lists them.
std::string deviceSettingsHelp();

} // namespace sim
