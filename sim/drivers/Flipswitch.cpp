/*
 * Loads switch bundles from one folder and forwards state, title and action requests to the object
 * each bundle supplies. loadSwitches has to run first: it fills the map from identifier to loaded
 * switch, and the request methods look there through find. A bundle enters the map only after its
 * keys, its identifier, its executable and its principal object have all passed loadBundle.
 */
#include <drivers/Flipswitch.h>

#include <Device/FileLayer.h>
#include <Foundation/NSBundle.h>

#include <iostream>

namespace platform {
namespace {

constexpr const char* kSwitchFolder = "/Library/Switches";

// The bundle's switch identifier and display name, or nothing when a key is missing or holds
// no string.
std::optional<std::pair<std::string, std::string>> describe(const NSBundle& bundle) {
    auto identifier = bundle.stringForInfoKey("CFBundleIdentifier");
    auto displayName = bundle.stringForInfoKey("CFBundleDisplayName");
    // The principal class is checked here though not returned, because loadBundle dereferences
    // that key when it reports a missing data source.
    if (!identifier || !displayName || !bundle.stringForInfoKey("NSPrincipalClass"))
        return std::nullopt;
    return std::pair{*identifier, *displayName};
}

} // namespace

Flipswitch& Flipswitch::shared() {
    static Flipswitch flipswitch;
    return flipswitch;
}

std::vector<std::string> Flipswitch::loadSwitches() {
    std::vector<std::string> loaded;
    for (const auto& bundlePath : FileLayer::listFolder(kSwitchFolder, ".bundle")) {
        // The path is marked before loading is tried, so a bundle that failed is passed over
        // without a second message on later calls.
        if (!bundlesSeen_.insert(bundlePath).second)
            continue;
        if (auto identifier = loadBundle(bundlePath); !identifier)
            std::cerr << "flipswitch: skipping " << bundlePath << ": " << identifier.error()
                      << "\n";
        else
            loaded.push_back(*identifier);
    }
    return loaded;
}

ErrorOr<std::string> Flipswitch::loadBundle(const std::string& bundlePath) {
    auto bundle = NSBundle::bundleWithPath(bundlePath);
    if (!bundle)
        return Error{"no readable Info.plist"};
    auto described = describe(*bundle);
    if (!described)
        return Error{"CFBundleIdentifier, CFBundleDisplayName or NSPrincipalClass is missing or "
                     "not a string"};
    // Checked before load, so a bundle with a duplicate identifier runs none of its code; the
    // first one listed keeps the switch.
    if (switches_.count(described->first))
        return Error{"another bundle has the switch " + described->first + " already"};
    if (auto error = bundle->load())
        return Error{*error};
    auto object = bundle->principalInstance();
    // The cast gives null both for a null object and for one that is no data source. The pointer
    // does not own anything: it stays valid because the same map entry holds the object.
    auto* dataSource = dynamic_cast<FSSwitchDataSource*>(object.get());
    if (!dataSource)
        return Error{"no data source class " + *bundle->stringForInfoKey("NSPrincipalClass")};
    switches_[described->first] = LoadedSwitch{described->second, object, dataSource};
    return described->first;
}

std::vector<std::string> Flipswitch::switchIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const auto& entry : switches_)
        identifiers.push_back(entry.first);
    return identifiers;
}

const Flipswitch::LoadedSwitch* Flipswitch::find(const std::string& identifier) const {
    auto found = switches_.find(identifier);
    // Inserting into a std::map moves no entries, so this pointer outlives later loads.
    return found == switches_.end() ? nullptr : &found->second;
}

std::optional<FSSwitchState>
Flipswitch::stateForSwitchIdentifier(const std::string& identifier) const {
    auto* loaded = find(identifier);
    if (!loaded)
        return std::nullopt;
    return loaded->dataSource->stateForSwitchIdentifier(identifier);
}

std::optional<std::string>
Flipswitch::titleForSwitchIdentifier(const std::string& identifier) const {
    auto* loaded = find(identifier);
    if (!loaded)
        return std::nullopt;
    // A data source that gives no title falls back to the bundle's display name.
    return loaded->dataSource->titleForSwitchIdentifier(identifier).value_or(loaded->displayName);
}

bool Flipswitch::applyStateForSwitchIdentifier(FSSwitchState state, const std::string& identifier) {
    auto* loaded = find(identifier);
    if (loaded)
        loaded->dataSource->applyStateForSwitchIdentifier(state, identifier);
    // The result says only that the switch was found, not that its state changed.
    return loaded != nullptr;
}

bool Flipswitch::applyAlternateActionForSwitchIdentifier(const std::string& identifier) {
    auto* loaded = find(identifier);
    if (loaded)
        loaded->dataSource->applyAlternateActionForSwitchIdentifier(identifier);
    return loaded != nullptr;
}

} // namespace platform
