// SpringBoard's own preference file, which the step listeners rewrite on the iOS 8 releases to
// store the level: the input is put on the device as that file, and the backlight write reads
// it, takes a mutable copy, sets the level and writes the whole dictionary back.
#include "FuzzDevice.h"

#include <Core/BacklightAccess.h>
#include <Device/Recorder.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <GraphicsServices/GraphicsServices.h>

#include <algorithm>
#include <string>

namespace {

constexpr const char* kSpringBoardPreferences =
    "/var/mobile/Library/Preferences/com.apple.springboard.plist";
constexpr float kLevel = 0.55f;

bool isPlainKey(const std::string& key) {
    return std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7f; });
}

// Whole numbers and truths under plain keys are values any list can hold, so the rewrite must
// keep each of them as it was.
bool keepsValue(const NSDictionary& written, const std::string& key, const id& value) {
    auto number = objc_cast<NSNumber>(value);
    if (!number || number->kind() == NSNumber::Kind::Real || !isPlainKey(key) ||
        key == "SBBacklightLevel2")
        return true;
    auto kept = written.objectForKey(key);
    return kept && kept->isEqual(*number);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDeviceRoot();
    fuzz::putFile(kSpringBoardPreferences, fuzz::bytesOf(data, size));
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    halvio::writeSpringBoardBacklightLevel(kLevel);
    auto written = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    auto level = written ? written->objectForKey("SBBacklightLevel2") : nullptr;
    if (!level || level->floatValue() != kLevel)
        __builtin_trap();
    if (stored)
        for (const auto& [key, value] : stored->entries())
            if (!keepsValue(*written, key, value))
                __builtin_trap();
    // Each write records one signal; emptying the record leaves every input's allocations
    // balanced, so that libFuzzer's leak check runs only when something really leaks.
    const_cast<std::vector<platform::GraphicsServices::Signal>&>(
        platform::Recorder::shared().signals())
        .clear();
    return 0;
}
