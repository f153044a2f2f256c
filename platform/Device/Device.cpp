/*
 * Holds the process's one profile and, at each configure, applies it and passes it to the
 * observers in the order they registered.
 */
#include <Device/Device.h>

#include <Device/Backlight.h>
#include <Device/FileLayer.h>

namespace platform::Device {
namespace {
DeviceProfile& slot() {
    static DeviceProfile profile;
    return profile;
}
std::vector<std::function<void(const DeviceProfile&)>>& observers() {
    static std::vector<std::function<void(const DeviceProfile&)>> list;
    return list;
}
} // namespace

void configure(const std::filesystem::path& root, const DeviceProfile& profile) {
    FileLayer::setRoot(root);
    slot() = profile;
    Backlight::shared().reset(profile.brightness);
    // Observers run last, so they find the new root, profile and backlight level already in place.
    for (const auto& observer : observers())
        observer(profile);
}

// An observer added after a configure is not called until the next one.
void onConfigure(std::function<void(const DeviceProfile&)> observer) {
    observers().push_back(std::move(observer));
}

const DeviceProfile& profile() {
    return slot();
}
DeviceProfile& mutableProfile() {
    return slot();
}

} // namespace platform::Device
