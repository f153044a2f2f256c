#include <Device/Device.h>

#include <CoreFoundation/CFBase.h>
#include <Device/FileLayer.h>
#include <SpringBoard/Backlight.h>

double kCFCoreFoundationVersionNumber = 1280.30;

namespace platform::Device {
namespace {
DeviceProfile& slot() {
    static DeviceProfile profile;
    return profile;
}
} // namespace

void configure(const std::filesystem::path& root, const DeviceProfile& profile) {
    FileLayer::setRoot(root);
    slot() = profile;
    kCFCoreFoundationVersionNumber = profile.cfVersion;
    Backlight::shared().reset(profile.brightness);
}

const DeviceProfile& profile() { return slot(); }
DeviceProfile& mutableProfile() { return slot(); }

} // namespace platform::Device
