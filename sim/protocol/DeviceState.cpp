#include <protocol/DeviceState.h>

#include <utility>

namespace sim {

// Each key under the name the page calls it by, the constant's own name: a key whose spelling
// changes here changes for the page too.
nlohmann::json DeviceState::names() {
    static const std::pair<const char*, const char*> kNames[] = {
        {"booted", kBooted},
        {"time", kTime},
        {"release", kRelease},
        {"idiom", kIdiom},
        {"processes", kProcesses},
        {"darwinPosts", kDarwinPosts},
        {"openedURLs", kOpenedURLs},
        {"springBoardPreferences", kSpringBoardPreferences},
        {"settingsFile", kSettingsFile},
        {"brightness", kBrightness},
        {"levels", kLevels},
        {"levelTimes", kLevelTimes},
        {"events", kEvents},
        {"signals", kSignals},
        {"listeners", kListeners},
        {"overlay", kOverlay},
        {"alert", kAlert},
        {"banners", kBanners},
        {"front", kFront},
        {"locked", kLocked},
        {"orientation", kOrientation},
        {"interfaceOrientation", kInterfaceOrientation},
        {"touchesToHomeScreen", kTouchesToHomeScreen},
        {"switch", kSwitch},
        {"settings", kSettings},
        {"sheet", kSheet},
    };
    nlohmann::json names = nlohmann::json::object();
    for (const auto& [name, key] : kNames)
        names[name] = key;
    return names;
}

} // namespace sim
