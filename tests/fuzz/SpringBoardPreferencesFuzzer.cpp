// SpringBoard's own preference file, which the step listeners rewrite on the iOS 8 releases to
// store the level: the input is put on the device as that file, and the backlight write reads
// it, takes a mutable copy, sets the level and writes the whole dictionary back. The file must
// then read with the level set and every other value it held the same to the bit.
#include "ExactValue.h"
#include "FuzzDevice.h"

#include <Core/BacklightAccess.h>
#include <Device/Recorder.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <GraphicsServices/GraphicsServices.h>

#include <string>

namespace {

constexpr const char* kSpringBoardPreferences =
    "/var/mobile/Library/Preferences/com.apple.springboard.plist";
constexpr float kLevel = 0.55f;

// Every value the file held, other than the level, must come back as it was, and nothing more.
bool keepsEveryValue(const NSDictionary& stored, const NSDictionary& written) {
    std::size_t others = 0;
    for (const auto& [key, value] : stored.entries()) {
        if (key == "SBBacklightLevel2")
            continue;
        ++others;
        auto kept = written.objectForKey(key);
        if (!kept || !value || !fuzz::sameValue(*kept, *value))
            return false;
    }
    return written.count() == others + 1;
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
    if (stored && !keepsEveryValue(*stored, *written))
        __builtin_trap();
    fuzz::clearDeviceLeftovers();
    // Each write records one signal; emptying the record leaves every input's allocations
    // balanced, so that libFuzzer's leak check runs only when something really leaks.
    const_cast<std::vector<platform::Recorder::Signal>&>(platform::Recorder::shared().signals())
        .clear();
    return 0;
}
