// The extension's settings file, as every reader in SpringBoard takes it: the input is put on
// the device as the file, then read the ways the tweak and the switch read it. The file read
// (the per-key reads at each event and touch), the domain read of the loader with the
// conversions it makes, and the switch's state and its rewrite of the whole file.
#include "FuzzDevice.h"

#include <Core/ProcessState.h>
#include <Core/SettingsFile.h>
#include <Core/SettingsKeys.h>
#include <Core/SettingsLoader.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>
#include <HalvioProSwitch.h>

#include <string>

namespace {

void convertEveryValue(const NSDictionary* values) {
    if (!values)
        return;
    for (const auto& [key, value] : values->entries())
        if (value)
            fuzz::convertScalars(*value);
}

// The swipe's mode: the file is read twice, as the touch view does.
void readLandscape() {
    auto settings = halvio::readSettingsFile();
    if (!settings || !settings->valueForKey(halvio::kLandscapeKey))
        return;
    auto again = halvio::readSettingsFile();
    if (auto value = again ? again->valueForKey(halvio::kLandscapeKey) : nullptr)
        fuzz::convertScalars(*value);
}

// An application in front whose "HVDisable-" key the file may hold: the first such key in the
// file, so that the lookup finds something whenever the input lists one.
std::string listedApplication(const NSDictionary* values) {
    const std::string prefix = halvio::kDisablePrefix;
    if (values)
        for (const auto& [key, value] : values->entries())
            if (key.starts_with(prefix))
                return key.substr(prefix.size());
    return "com.apple.mobilesafari";
}

void readAsTheTweak(const NSDictionary* values) {
    halvio::extensionEnabledInFile();
    readLandscape();
    // The front-application change's read, through a mutable copy as SpringBoard's hook makes it.
    const std::string application = listedApplication(values);
    if (auto settings = NSMutableDictionary::dictionaryWithContentsOfFile(halvio::kSettingsFile))
        if (auto listed = settings->objectForKey(halvio::kDisablePrefix + application))
            fuzz::convertScalars(*listed);
    halvio::frontAppIdentifier = nullptr;
    halvio::loadSettings();
    halvio::frontAppIdentifier = NSString::stringWithString(application);
    halvio::loadSettings();
}

// The switch rewrites the whole file; what it leaves must read back with its setting in place.
void toggleAsTheSwitch(bool on) {
    HalvioProSwitch toggle;
    toggle.stateForSwitchIdentifier("com.tovalde.lumastep");
    toggle.applyStateForSwitchIdentifier(on ? FSSwitchStateOn : FSSwitchStateOff,
                                         "com.tovalde.lumastep");
    auto written = halvio::readSettingsFile();
    auto enabled = written ? written->objectForKey(halvio::kEnabledKey) : nullptr;
    if (!enabled || enabled->boolValue() != on ||
        (toggle.stateForSwitchIdentifier("") == FSSwitchStateOn) != on)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDeviceRoot();
    const auto bytes = fuzz::bytesOf(data, size);
    fuzz::putFile(halvio::kSettingsFile, bytes);
    auto values = halvio::readSettingsFile();
    convertEveryValue(values.get());
    readAsTheTweak(values.get());
    toggleAsTheSwitch(size % 2 == 0);
    return 0;
}
