#include "BenchDevice.h"

#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Device/PackageInstaller.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

std::filesystem::path& rootSlot() {
    static std::filesystem::path root;
    return root;
}

void removeRoot() {
    std::error_code error;
    if (!rootSlot().empty())
        std::filesystem::remove_all(rootSlot(), error);
}

} // namespace

std::filesystem::path makeDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvio-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    rootSlot() = pattern;
    std::atexit(removeRoot);
    if (auto error = platform::installPackage(HALVIO_PACKAGE_DIR, rootSlot()); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    platform::Device::configure(rootSlot(), platform::DeviceProfile{});
    std::filesystem::create_directories(rootSlot() / "var/mobile/Library/Preferences");
    return rootSlot();
}

std::string listedApplication(int index) {
    return "com.example.application" + std::to_string(index);
}

void writeSettings(PropertyList::Format format) {
    auto settings = NSMutableDictionary::dictionary();
    settings->setObjectForKey(NSNumber::numberWithBool(true), "enabled");
    settings->setObjectForKey(NSNumber::numberWithBool(true), "autoDismiss");
    settings->setObjectForKey(NSNumber::numberWithFloat(5.0f), "dismissTime");
    settings->setObjectForKey(NSNumber::numberWithInt(1), "alertStyle");
    settings->setObjectForKey(NSNumber::numberWithFloat(0.1f), "setAlpha");
    settings->setObjectForKey(NSNumber::numberWithBool(true), "landscape");
    settings->setObjectForKey(NSNumber::numberWithBool(true), "lumaStep");
    settings->setObjectForKey(NSNumber::numberWithFloat(0.05f), "Increment");
    settings->setObjectForKey(NSNumber::numberWithBool(false), "forceMode");
    for (int index = 0; index < kListedApplications; ++index)
        settings->setObjectForKey(NSNumber::numberWithBool(index % 2 == 0),
                                  "HVDisable-" + listedApplication(index));
    // The same serialiser the preferences system and writeToFile:atomically: use.
    if (!platform::FileLayer::writeFileAtomically(kSettingsFile,
                                                  PropertyList::serialize(*settings, format))) {
        std::fprintf(stderr, "cannot write the settings file\n");
        std::exit(1);
    }
}

std::vector<std::string> loadedKeys(const std::string& frontApplication) {
    return {"autoDismiss", "dismissTime", "alertStyle", "setAlpha",
            "lumaStep",    "Increment",   "forceMode",  "HVDisable-" + frontApplication};
}

} // namespace bench
