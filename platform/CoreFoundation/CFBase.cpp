#include <CoreFoundation/CFBase.h>

#include <Device/Device.h>

double kCFCoreFoundationVersionNumber = 1280.30;

namespace {
// The release number follows the profile from the host's first configure on, before any
// deliverable is loaded.
[[maybe_unused]] const bool followsProfile = [] {
    platform::Device::onConfigure([](const platform::DeviceProfile& profile) {
        kCFCoreFoundationVersionNumber = profile.cfVersion;
    });
    return true;
}();
} // namespace
