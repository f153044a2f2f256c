// The extension's settings file, as every reader and writer takes it: the input is put on the
// device as the file, then read the ways the tweak and the switch read it (the per-key reads at
// each event and touch, the domain read of the loader with the conversions it makes), and
// written the three ways it is written: a row of the pane through the Preferences framework,
// the settings controller's "enabled" through its user-defaults suite, and the switch's rewrite
// of the whole file. After each write the file must read back with the value written and every
// other value it held the same to the bit.
#include "ExactValue.h"
#include "FuzzDevice.h"

#include <Core/HalvioController.h>
#include <Core/ProcessState.h>
#include <Core/SettingsFile.h>
#include <Core/SettingsKeys.h>
#include <Core/SettingsLoader.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <HalvioProSwitch.h>
#include <Preferences/PSListController.h>
#include <Preferences/PSSpecifier.h>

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

// The file after a write: it must read, hold the value written, and hold every other value it
// held before the same to the bit. Nothing before means an unreadable file, which a writer
// replaces by one holding only its own value.
Ref<NSDictionary> expectKeptAfterWrite(const Ref<NSDictionary>& before, const std::string& key,
                                       const NSObject& written) {
    auto after = halvio::readSettingsFile();
    auto value = after ? after->objectForKey(key) : nullptr;
    if (!value || !fuzz::sameValue(*value, written))
        __builtin_trap();
    std::size_t others = 0;
    if (before)
        for (const auto& [beforeKey, beforeValue] : before->entries()) {
            if (beforeKey == key)
                continue;
            ++others;
            auto kept = after->objectForKey(beforeKey);
            if (!kept || !beforeValue || !fuzz::sameValue(*kept, *beforeValue))
                __builtin_trap();
        }
    if (after->count() != others + 1)
        __builtin_trap();
    return after;
}

// A row of the pane set as the user sets it: a switch, a slider and a list of choices, one of
// them picked by the input.
Ref<NSDictionary> writeAsThePane(const Ref<NSDictionary>& before, std::size_t pick) {
    struct Row {
        const char* key;
        PSCellType cell;
        id value;
    };
    const Row rows[] = {{"lumaStep", PSSwitchCell, NSNumber::numberWithBool(true)},
                        {"setAlpha", PSSliderCell, NSNumber::numberWithDouble(0.35)},
                        {"alertStyle", PSLinkListCell, NSNumber::numberWithInt(2)}};
    const Row& row = rows[pick % 3];
    auto properties = NSMutableDictionary::dictionary();
    properties->setObjectForKey(NSString::stringWithString(row.key), "key");
    properties->setObjectForKey(NSString::stringWithString(halvio::kSettingsDomain), "defaults");
    auto pane = std::make_shared<PSListController>();
    pane->setPreferenceValueSpecifier(row.value, PSSpecifier(row.key, row.cell, properties));
    return expectKeptAfterWrite(before, row.key, *row.value);
}

// The settings controller writes "enabled" as it is made (the file's value), and again when the
// switch's notification sets the other state.
Ref<NSDictionary> writeAsTheController(const Ref<NSDictionary>& before) {
    const bool enabled = halvio::extensionEnabledInFile();
    halvio::HalvioController controller;
    auto made =
        expectKeptAfterWrite(before, halvio::kEnabledKey, *NSNumber::numberWithBool(enabled));
    controller.setEnabled(!enabled);
    auto set = expectKeptAfterWrite(made, halvio::kEnabledKey, *NSNumber::numberWithBool(!enabled));
    controller.updateSettings();
    return set;
}

// The switch rewrites the whole file and must give back every value it read.
void toggleAsTheSwitch(const Ref<NSDictionary>& before, bool on) {
    HalvioProSwitch toggle;
    toggle.stateForSwitchIdentifier("com.tovalde.lumastep");
    toggle.applyStateForSwitchIdentifier(on ? FSSwitchStateOn : FSSwitchStateOff,
                                         "com.tovalde.lumastep");
    expectKeptAfterWrite(before, halvio::kEnabledKey, *NSNumber::numberWithBool(on));
    if ((toggle.stateForSwitchIdentifier("") == FSSwitchStateOn) != on)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDeviceRoot();
    const auto bytes = fuzz::bytesOf(data, size);
    // The switch's rewrite first, of the input as it stands; then the file is put back for the
    // other writers, one after the other.
    fuzz::putFile(halvio::kSettingsFile, bytes);
    auto values = halvio::readSettingsFile();
    convertEveryValue(values.get());
    readAsTheTweak(values.get());
    toggleAsTheSwitch(values, size % 2 == 0);
    fuzz::putFile(halvio::kSettingsFile, bytes);
    auto written = writeAsThePane(values, size);
    writeAsTheController(written);
    fuzz::clearDeviceLeftovers();
    return 0;
}
