#pragma once

#include <Foundation/NSUserDefaults.h>

namespace halvio {

// Carries the switch's changes of "enabled" into the settings domain through the user-defaults
// suite, unless it already holds that state; takes the stored state in, without writing, when
// the preferences change.
class HalvioController final : public NSObject {
  public:
    HalvioController();
    static Ref<HalvioController> sharedInstance();

    void updateSettings();
    void setEnabled(bool enabled);
    bool prefsChangedFromSettings() const { return prefsChangedFromSettings_; }
    void setPrefsChangedFromSettings(bool value) { prefsChangedFromSettings_ = value; }
    bool enable() const { return enable_; }
    void setEnable(bool value) { enable_ = value; }

  private:
    Ref<NSUserDefaults> prefs_;
    bool prefsChangedFromSettings_ = false;
    bool enable_ = false;
};

} // namespace halvio
