#pragma once

#include <Device/DeviceProfile.h>

#include <nlohmann/json.hpp>

// The profile as it travels to each simulated process in its boot request. A value of the wrong
// kind is refused with the JSON library's exception, which the host answers as a bad request.
// In the profile's namespace, where the JSON library looks for them.
namespace platform {

void to_json(nlohmann::json& json, const DeviceProfile& profile);
void from_json(const nlohmann::json& json, DeviceProfile& profile);

} // namespace platform
