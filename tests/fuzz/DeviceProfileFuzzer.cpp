// A device profile as a simulated process receives it: JSON text in a boot request. Any JSON
// either makes a profile or is refused with the JSON library's own exception, which the host
// answers as a bad request; nothing else may escape, and no conversion may be undefined.
#include <profile/DeviceProfileJSON.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto json = nlohmann::json::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                      nullptr, false);
    if (json.is_discarded())
        return 0;
    try {
        auto profile = json.get<platform::DeviceProfile>();
        profile.classExists("SBAwayController");
        profile.bannerHasFiveArgumentCall();
        profile.runsPlainFrontDisplayCall();
        profile.runsArgumentFrontDisplayCall();
        nlohmann::json(profile).dump();
    } catch (const nlohmann::json::exception&) {
    }
    return 0;
}
