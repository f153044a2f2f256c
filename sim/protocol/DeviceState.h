#pragma once

#include <nlohmann/json.hpp>

namespace sim {

// The device's state, as `state` answers it, a trace keeps it and the page draws it: one JSON
// object of the keys named here, which the device, SpringBoard and Settings each fill in part
// of and every reader (the runner, the matrix, explore, the page) looks up, so that no key is
// spelt twice. docs/HALVIO.md tells what each holds.
struct DeviceState {
    // The device's own.
    static constexpr const char* kBooted = "booted";
    static constexpr const char* kTime = "time";
    static constexpr const char* kRelease = "release";
    static constexpr const char* kIdiom = "idiom";
    static constexpr const char* kProcesses = "processes";
    static constexpr const char* kDarwinPosts = "darwinPosts";
    static constexpr const char* kOpenedURLs = "openedURLs";
    static constexpr const char* kSpringBoardPreferences = "springboardPrefs";
    static constexpr const char* kSettingsFile = "settingsFile";
    // SpringBoard's.
    static constexpr const char* kBrightness = "brightness";
    static constexpr const char* kLevels = "levels";
    static constexpr const char* kLevelTimes = "levelTimes";
    static constexpr const char* kEvents = "events";
    static constexpr const char* kSignals = "signals";
    static constexpr const char* kListeners = "listeners";
    static constexpr const char* kOverlay = "overlay";
    static constexpr const char* kAlert = "alert";
    static constexpr const char* kBanners = "banners";
    static constexpr const char* kFront = "front";
    static constexpr const char* kLocked = "locked";
    static constexpr const char* kOrientation = "orientation";
    static constexpr const char* kInterfaceOrientation = "interfaceOrientation";
    static constexpr const char* kTouchesToHomeScreen = "touchesToHomeScreen";
    static constexpr const char* kSwitch = "switch";
    // In SpringBoard's answer to a state asked for from a level on, where its levels begin; the
    // device takes it out.
    static constexpr const char* kLevelsFrom = "levelsFrom";
    // Settings'.
    static constexpr const char* kSettings = "settings";
    static constexpr const char* kSheet = "sheet";

    // Every key of the state the page draws, under the name the page calls it by (the constant's,
    // without its k: springBoardPreferences for "springboardPrefs"); the page takes the keys from
    // here, as the server gives them.
    static nlohmann::json names();
};

} // namespace sim
