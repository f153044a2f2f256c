#pragma once

#include <Preferences/PSListController.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The Settings application's side of PreferenceLoader: the extension panes listed by the
// entries in /Library/PreferenceLoader/Preferences, and the "prefs:" addresses that lead to
// them. "prefs:root=LABEL" reaches a pane by its label; "prefs:root=GROUP&path=LABEL" reaches
// it inside the group PreferenceOrganizer2 gathers extension panes in, when it is installed
// ("TweaksName" in its settings, "Tweaks" by default).
class PreferenceLoader final {
  public:
    struct Entry {
        std::string label;
        std::string bundle;     // the bundle's name in /Library/PreferenceBundles
        std::string controller; // the class the pane is made of
    };

    static PreferenceLoader& shared();

    std::vector<Entry> entries() const;
    // The entry a "prefs:" address leads to, or nothing for the Settings root.
    std::optional<Entry> resolve(const std::string& url) const;
    // Loads the entry's bundle (once) and makes its controller; nothing, with the reason on
    // standard error, when it cannot.
    Ref<PSListController> makeController(const Entry& entry, const Ref<UIViewController>& parent);
};

} // namespace platform
