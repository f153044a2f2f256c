// A halvio script, which a person writes: each line is split into words as the runner splits
// it, and the words go where the runner sends them without a device: expectations against a
// device's state, the values of `defaults` and `plist` and how plist print shows them, the
// KEY=VALUE settings of `device`, and the profile they make as it travels to the simulated
// processes. Each line also as --json writes it, which must never throw.
#include <defaults/DefaultsValue.h>
#include <defaults/PropertyListJSON.h>
#include <defaults/PropertyListText.h>
#include <profile/DeviceProfileJSON.h>
#include <profile/DeviceSettings.h>
#include <script/Expectation.h>
#include <script/ScriptLine.h>
#include <support/JSONText.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A state as a booted device shows it, with a value of every kind to compare against.
const nlohmann::json& sampleState() {
    static const nlohmann::json state = nlohmann::json::parse(R"json({
      "alert": {"title": "Halvio Pro2", "visible": true},
      "banners": [{"title": "Halvio", "message": "Brightness 55%", "feed": 2, "call": 5}],
      "booted": true, "brightness": 0.55, "levels": [0.5, 0.55, 1.0, -0.05],
      "events": [{"handled": false, "listener": "com.tovalde.brightnesslistener.up"}],
      "front": "com.apple.mobilesafari", "locked": false, "orientation": 1,
      "overlay": {"visible": true, "frame": [0, 0, 375, 667], "alpha": 0.1, "level": 2001.0},
      "processes": {"SpringBoard": "running"}, "release": "9.3",
      "settingsFile": {"enabled": true, "Increment": 0.05, "HVDisable-com.apple.Music": true},
      "signals": [["com.apple.springboard", "SBEnableALS"]], "springboardPrefs": null,
      "switch": {"com.tovalde.lumastep": "on"}, "time": 5.0, "openedURLs": []
    })json");
    return state;
}

std::string joinWords(const std::vector<std::string>& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

void expect(const std::vector<std::string>& words) {
    if (words.size() < 4)
        return;
    static_cast<void>(sim::lookUpStatePath(sampleState(), words[1]));
    auto result = sim::checkExpectation(sampleState(), words[1], words[2], joinWords(words, 3));
    // A failed expectation prints what the state holds.
    if (result && !result->holds)
        result->actual.dump();
}

// Every word that names a type is tried with the word after it, wherever it stands.
void typedValues(const std::vector<std::string>& words) {
    for (std::size_t i = 1; i + 1 < words.size(); ++i) {
        if (!words[i].starts_with("-"))
            continue;
        auto typed = sim::parseTypedValue(words[i], words[i + 1]);
        if (typed)
            sim::propertyListToJSON(**typed).dump();
    }
}

// The words after a key, wherever it stands, as defaults write and plist set take a value, added
// to a value of another kind and shown as plist print shows it.
void defaultsValues(const std::vector<std::string>& words) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto value = sim::parseDefaultsValue({words.begin() + static_cast<long>(i), words.end()});
        if (!value)
            continue;
        sim::describePropertyList(*value->value);
        auto merged = sim::mergeDefaultsValue(value->value, *value, "key");
        if (merged)
            sim::describePropertyList(**merged);
    }
}

// A profile halvio accepts must reach a host whole: the host reads it back from JSON text.
void device(const std::vector<std::string>& words, platform::DeviceProfile& profile) {
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto equals = words[i].find('=');
        if (equals != std::string::npos)
            static_cast<void>(sim::setDeviceSetting(profile, words[i].substr(0, equals),
                                                    words[i].substr(equals + 1)));
    }
    const nlohmann::json sent = profile;
    auto received = nlohmann::json::parse(sent.dump()).get<platform::DeviceProfile>();
    if (nlohmann::json(received) != sent)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    platform::DeviceProfile profile;
    for (std::string text; std::getline(script, text);) {
        auto line = sim::splitScriptLine(text);
        // What --json writes of the line, answered or refused, whatever bytes it holds.
        sim::jsonText({{"line", 1},
                       {"command", text},
                       {"error", line ? std::string() : line.error()},
                       {"say", line ? line->words : std::vector<std::string>{}}});
        if (!line || line->words.empty())
            continue;
        const std::string& command = line->words.front();
        if (command == "expect")
            expect(line->words);
        else if (command == "device")
            device(line->words, profile);
        else {
            typedValues(line->words);
            defaultsValues(line->words);
        }
    }
    return 0;
}
