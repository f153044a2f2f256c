#pragma once

#include <explore/Prediction.h>

#include <nlohmann/json.hpp>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// The device as the model sees it while one line runs: the profile it was made with, the state
// before the line (what the person and the device itself set: the clock, the lock, the
// orientation, the level, the files), and what the line's effects have made of the level and the
// settings file so far. The model's parts read and change it, and say what they expect of the
// state after the line in its prediction.
struct ModelLine {
    // What the device line set; the rest is the profile's default.
    struct Profile {
        std::string release = "9.3";
        double cf = 1280.30;
        bool pad = false;
        double width = 375, height = 667;
        std::vector<std::string> schemes;
        bool twitter = true;
        bool banner5 = true; // the banner controller's five-argument call, from iOS 8.2 on
    };

    // PreferenceOrganizer2's files, which the switch's alternate action and Settings read and
    // the state does not show: taken from the lines that write them.
    struct Organizer {
        nlohmann::json settings; // its settings file's dictionary, null while there is none
        bool library = false;    // its library is installed
        bool known = true;       // false once a line wrote it in a way the model does not follow
    };

    // An address opened that the model cannot tell.
    static constexpr const char* kUnknownURL = "\x01";

    ModelLine(const Profile& profile, const nlohmann::json& before, const nlohmann::json& answer,
              Prediction& prediction);

    const Profile& profile;
    const Organizer* organizer = nullptr;
    const nlohmann::json& before;
    const nlohmann::json& answer; // the line's own answer (handled, unhandled, ...)
    Prediction& prediction;
    double now;                   // the virtual time, moving as a wait fires timers
    nlohmann::json file;          // the settings file as the state would show it now
    bool fileKnown = true;        // false once a write of a value the model cannot know
    std::optional<float> level;   // the backlight now, none when the model cannot know it
    std::vector<float> levelsSet; // the levels set during the line, in order
    bool levelsKnown = true;
    std::deque<std::string> posts;   // Darwin notifications posted and not yet delivered
    std::vector<std::string> opened; // URLs opened, in order (kUnknownURL for one unknown)

    void setLevel(std::optional<float> value);
    // A write of the settings file's key: a known value, or one the model cannot know.
    void write(const std::string& key, std::optional<nlohmann::json> value);
    // The level read, as the system reads it; none when unknown.
    std::optional<float> readLevel() const { return level; }
    // Whether the profile's release runs at least, or below, the CoreFoundation number.
    bool atLeast(double cf) const { return profile.cf >= cf; }
    int stateInteger(const char* key, int fallback) const;
};

} // namespace sim::explore
