/*
 * Finds switch bundles in the switch folder, loads their code into the process and forwards switch
 * calls to the object each one provides. loadSwitches takes each new bundle path through
 * loadBundle, which reads the Info.plist, opens the executable, makes an instance of the principal
 * class and files it in switches_ under the bundle's identifier. The state, title and action calls
 * look the switch up there with find, and an unknown identifier yields nothing or false.
 */
#include <Flipswitch/Flipswitch.h>

#include <Device/FileLayer.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>
#include <runtime/ClassFactory.h>

#include <dlfcn.h>
#include <iostream>
#include <variant>

namespace platform {
namespace {

constexpr const char* kSwitchFolder = "/Library/Switches";

struct BundleInfo {
    std::string identifier;
    std::string displayName;
    std::string executable;
    std::string principalClass;
};

// A non-empty string under the key, or nothing.
std::optional<std::string> stringForKey(const NSDictionary& info, const char* key) {
    auto text = objc_cast<NSString>(info.objectForKey(key));
    if (!text || text->UTF8String().empty())
        return std::nullopt;
    return text->UTF8String();
}

// The bundle's description, or the reason it cannot be loaded.
std::variant<BundleInfo, std::string> readInfo(const std::string& bundlePath) {
    auto info = NSDictionary::dictionaryWithContentsOfFile(bundlePath + "/Info.plist");
    if (!info)
        return std::string("no readable Info.plist");
    BundleInfo bundle;
    std::pair<const char*, std::string*> keys[] = {
        {"CFBundleIdentifier", &bundle.identifier},
        {"CFBundleDisplayName", &bundle.displayName},
        {"CFBundleExecutable", &bundle.executable},
        {"NSPrincipalClass", &bundle.principalClass},
    };
    // All four keys are required: the first one that is missing, empty or not a string ends the
    // reading, and the message names it.
    for (auto [key, field] : keys) {
        auto value = stringForKey(*info, key);
        if (!value)
            return std::string(key) + " is missing or not a string";
        *field = *value;
    }
    // The executable must lie inside the bundle itself.
    if (bundle.executable.find('/') != std::string::npos || bundle.executable == "..")
        return std::string("CFBundleExecutable names a file outside the bundle");
    return bundle;
}

bool loadExecutable(const std::string& devicePath, std::string& error) {
    auto hostPath = FileLayer::hostPath(devicePath);
    if (!hostPath || !FileLayer::fileExists(devicePath)) {
        error = "no executable " + devicePath;
        return false;
    }
    // RTLD_NOW resolves undefined symbols here, so a missing function fails the load and not a
    // later call. RTLD_LOCAL keeps the bundle's symbols out of the lookups of libraries loaded
    // after it. The handle is not kept and nothing closes it, so the code stays mapped for the
    // objects made from it.
    if (!dlopen(hostPath->c_str(), RTLD_NOW | RTLD_LOCAL)) {
        const char* reason = dlerror();
        // dlerror may return null, which must not be appended to a string.
        error = "cannot load " + devicePath + ": " + (reason ? reason : "unknown error");
        return false;
    }
    return true;
}

} // namespace

Flipswitch& Flipswitch::shared() {
    static Flipswitch flipswitch;
    return flipswitch;
}

std::vector<std::string> Flipswitch::loadSwitches() {
    std::vector<std::string> loaded;
    for (const auto& bundlePath : FileLayer::listFolder(kSwitchFolder, ".bundle")) {
        // The path is marked as seen before it is loaded, so a later call takes up only new
        // bundles and does not retry one that failed.
        if (!bundlesSeen_.insert(bundlePath).second)
            continue;
        std::string identifier;
        if (auto error = loadBundle(bundlePath, identifier); error)
            std::cerr << "flipswitch: skipping " << bundlePath << ": " << *error << "\n";
        else
            loaded.push_back(identifier);
    }
    return loaded;
}

std::optional<std::string> Flipswitch::loadBundle(const std::string& bundlePath,
                                                  std::string& identifier) {
    auto read = readInfo(bundlePath);
    if (auto* error = std::get_if<std::string>(&read))
        return *error;
    auto& info = std::get<BundleInfo>(read);
    // Checked before the executable is opened, so a duplicate's code is not loaded; the bundle
    // that came first keeps the identifier.
    if (switches_.count(info.identifier))
        return "another bundle has the switch " + info.identifier + " already";
    std::string error;
    if (!loadExecutable(bundlePath + "/" + info.executable, error))
        return error;
    auto object = runtime::makeInstance(info.principalClass);
    // A null instance and one of another type both give a null pointer here. The raw pointer leads
    // into object, so the two are stored together in switches_.
    auto* dataSource = dynamic_cast<FSSwitchDataSource*>(object.get());
    if (!dataSource)
        return "no data source class " + info.principalClass;
    switches_[info.identifier] = LoadedSwitch{info.displayName, object, dataSource};
    // Set only on success; the caller reads it only when no error came back.
    identifier = info.identifier;
    return std::nullopt;
}

std::vector<std::string> Flipswitch::switchIdentifiers() const {
    std::vector<std::string> identifiers;
    for (const auto& entry : switches_)
        identifiers.push_back(entry.first);
    return identifiers;
}

const Flipswitch::LoadedSwitch* Flipswitch::find(const std::string& identifier) const {
    auto found = switches_.find(identifier);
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
    // An empty title still counts as a title; only nullopt falls back to the display name.
    return loaded->dataSource->titleForSwitchIdentifier(identifier).value_or(loaded->displayName);
}

bool Flipswitch::applyStateForSwitchIdentifier(FSSwitchState state, const std::string& identifier) {
    auto* loaded = find(identifier);
    if (loaded)
        loaded->dataSource->applyStateForSwitchIdentifier(state, identifier);
    // Tells whether the switch is known, not whether its data source did anything with the state.
    return loaded != nullptr;
}

bool Flipswitch::applyAlternateActionForSwitchIdentifier(const std::string& identifier) {
    auto* loaded = find(identifier);
    if (loaded)
        loaded->dataSource->applyAlternateActionForSwitchIdentifier(identifier);
    return loaded != nullptr;
}

} // namespace platform
