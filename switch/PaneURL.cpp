#include "PaneURL.h"

#include <CoreFoundation/CFURL.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSFileManager.h>
#include <Foundation/NSString.h>

#include <optional>

namespace lumastep {
namespace {

constexpr const char* kOrganizerSettings =
    "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";
constexpr const char* kOrganizerLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";
constexpr const char* kTopLevel = "prefs:root=Halvio%20Pro";
constexpr const char* kDefaultGroup = "prefs:root=Tweaks&path=Halvio%20Pro";
// Characters that may stand in a URL but would end the root's value early or change its
// meaning, so a group name must not carry them unescaped.
constexpr const char* kDelimiters = ":/?#[]@!$&'()*+,;=";

struct OrganizerState {
    std::optional<std::string> tweaksName; // present; empty when not a string
    bool showTweaks = false;
    bool hasShowTweaks = false;
    bool libraryInstalled = false;
};

OrganizerState readOrganizer() {
    OrganizerState state;
    state.libraryInstalled = NSFileManager::defaultManager()->fileExistsAtPath(kOrganizerLibrary);
    auto settings = NSDictionary::dictionaryWithContentsOfFile(kOrganizerSettings);
    if (!settings)
        return state;
    if (auto name = settings->objectForKey("TweaksName")) {
        auto text = objc_cast<NSString>(name);
        state.tweaksName = text ? text->UTF8String() : std::string();
    }
    if (auto show = settings->objectForKey("ShowTweaks")) {
        state.hasShowTweaks = true;
        state.showTweaks = show->boolValue();
    }
    return state;
}

std::string namedGroup(const std::string& name) {
    if (name.empty())
        return kDefaultGroup;
    return "prefs:root=" + CFURLCreateStringByAddingPercentEscapes(name, "", kDelimiters) +
           "&path=Halvio%20Pro";
}

} // namespace

std::string paneURL() {
    const OrganizerState organizer = readOrganizer();
    if (organizer.tweaksName)
        return organizer.showTweaks && organizer.libraryInstalled
                   ? namedGroup(*organizer.tweaksName)
                   : kTopLevel;
    if (!organizer.libraryInstalled)
        return kTopLevel;
    if (organizer.showTweaks)
        return kDefaultGroup;
    // Only a settings file that records the choice not to show the group puts panes at the top;
    // until the user has chosen, PreferenceOrganizer2 gathers them in its default group.
    return organizer.hasShowTweaks ? kTopLevel : kDefaultGroup;
}

} // namespace lumastep
