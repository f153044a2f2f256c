/*
 * Holds the enabled state in memory and keeps it in step with the user-defaults suite. A switch
 * change enters through setEnabled and is written out; a preference change sets
 * prefsChangedFromSettings_ first, so updateSettings can take the stored value through the same
 * setEnabled without writing it back.
 */
#include <Core/HalvioController.h>

#include <Core/SettingsFile.h>
#include <Core/SettingsKeys.h>
#include <runtime/dispatch.h>

namespace halvio {
namespace {
Ref<HalvioController> sharedController;
} // namespace

// Creation always writes "enabled": the file's value, or true when it holds none.
HalvioController::HalvioController() {
    const bool enabled = extensionEnabledInFile();
    prefs_ = NSUserDefaults::initWithSuiteName(kSettingsDomain);
    prefs_->setBoolForKey(enabled, kEnabledKey);
    prefsChangedFromSettings_ = false;
    enable_ = enabled;
}

Ref<HalvioController> HalvioController::sharedInstance() {
    static dispatch_once_t once;
    dispatch_once(&once, [] { sharedController = std::make_shared<HalvioController>(); });
    return sharedController;
}

void HalvioController::updateSettings() {
    setEnabled(prefs_->boolForKey(kEnabledKey));
    // Cleared only after setEnabled has tested it; left set, it would keep later switch changes
    // out of the store.
    prefsChangedFromSettings_ = false;
}

void HalvioController::setEnabled(bool enabled) {
    if (enabled == enable_)
        return;
    enable_ = enabled;
    if (prefsChangedFromSettings_)
        return;
    prefs_->setBoolForKey(enabled, kEnabledKey);
}

} // namespace halvio
