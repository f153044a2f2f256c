/*
 * Turns a "prefs:" address into a pane entry and an entry into a ready list controller. resolve
 * splits the address, settles which label it asks for and searches entries, which reads the plists
 * again at each call, so edits on disk show at once. makeController then takes the chosen entry,
 * loads its bundle and sets up the controller. The class keeps no state between calls.
 */
#include <drivers/PreferenceLoader.h>

#include <Device/FileLayer.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSString.h>
#include <runtime/ClassFactory.h>

#include <iostream>
#include <map>

namespace platform {
namespace {

constexpr const char* kEntryFolder = "/Library/PreferenceLoader/Preferences";
constexpr const char* kOrganizerLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";
constexpr const char* kOrganizerSettings =
    "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";

// A missing key and a value that is no string both come back as an empty string, so callers need
// to test only for empty.
std::string stringIn(const NSDictionary& dictionary, const char* key) {
    auto text = objc_cast<NSString>(dictionary.objectForKey(key));
    return text ? text->UTF8String() : std::string();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text: %41 gives 4 * 16 + 1 = 65, the letter A, while a
        // percent sign without two hex digits after it is kept as written.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The "name=value" parts of a "prefs:" address, decoded.
std::map<std::string, std::string> addressParts(const std::string& url) {
    // For prefs:root=Tweaks&path=My%20Pane the result is root "Tweaks" and path "My Pane".
    // Splitting comes before decoding, so an encoded & or = inside a value does not cut it. Names
    // are kept undecoded, a part without = is dropped, and the last of repeated names wins.
    std::map<std::string, std::string> parts;
    if (url.rfind("prefs:", 0) != 0)
        return parts;
    std::string rest = url.substr(6);
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find('&', start);
        std::string part =
            rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        auto equals = part.find('=');
        if (equals != std::string::npos)
            parts[part.substr(0, equals)] = percentDecoded(part.substr(equals + 1));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

// Nothing means there is no group at all, which makes resolve refuse addresses with a path.
std::optional<std::string> organizerGroup() {
    if (!FileLayer::fileExists(kOrganizerLibrary))
        return std::nullopt;
    auto settings = NSDictionary::dictionaryWithContentsOfFile(kOrganizerSettings);
    std::string name = settings ? stringIn(*settings, "TweaksName") : "";
    return name.empty() ? "Tweaks" : name;
}

} // namespace

PreferenceLoader& PreferenceLoader::shared() {
    static PreferenceLoader loader;
    return loader;
}

std::vector<PreferenceLoader::Entry> PreferenceLoader::entries() const {
    std::vector<Entry> entries;
    for (const auto& path : FileLayer::listFolder(kEntryFolder, ".plist")) {
        auto plist = NSDictionary::dictionaryWithContentsOfFile(path);
        auto entry = plist ? objc_cast<NSDictionary>(plist->objectForKey("entry")) : nullptr;
        // The "detail" key fills the controller field, and may be empty. A plist without an entry
        // becomes an empty Entry, so the check below rejects it with the same message.
        Entry described = entry ? Entry{stringIn(*entry, "label"), stringIn(*entry, "bundle"),
                                        stringIn(*entry, "detail")}
                                : Entry{};
        // The bundle name is later joined into a path, so a slash in it would point outside the
        // bundle folder.
        if (described.label.empty() || described.bundle.empty() ||
            described.bundle.find('/') != std::string::npos) {
            std::cerr << "preferenceloader: " << path
                      << " is no entry with a label and a bundle; left out\n";
            continue;
        }
        entries.push_back(described);
    }
    return entries;
}

std::optional<PreferenceLoader::Entry> PreferenceLoader::resolve(const std::string& url) const {
    auto parts = addressParts(url);
    // A missing root reads as an empty label, which matches nothing because entries drops empty
    // labels.
    std::string label = parts.contains("path") ? parts["path"] : parts["root"];
    if (parts.contains("path")) {
        auto group = organizerGroup();
        if (!group || parts["root"] != *group)
            return std::nullopt;
    }
    // Labels are compared exactly, and the first entry listed wins when two share one.
    for (const auto& entry : entries())
        if (entry.label == label)
            return entry;
    return std::nullopt;
}

Ref<PSListController> PreferenceLoader::makeController(const Entry& entry,
                                                       const Ref<UIViewController>& parent) {
    std::string path = "/Library/PreferenceBundles/" + entry.bundle + ".bundle";
    auto bundle = NSBundle::bundleWithPath(path);
    // A missing bundle and a failed load become the same kind of error, so bundle is not null once
    // the check below has passed.
    auto error = bundle ? bundle->load() : std::optional<std::string>("no bundle at " + path);
    if (error) {
        std::cerr << "preferenceloader: " << *error << "\n";
        return nullptr;
    }
    // An entry that names no class gets the bundle's principal class. The load has to come first,
    // since the class may live in the bundle.
    auto object = entry.controller.empty() ? bundle->principalInstance()
                                           : runtime::makeInstance(entry.controller);
    auto controller = std::dynamic_pointer_cast<PSListController>(object);
    if (!controller) {
        std::cerr << "preferenceloader: " << path << " makes no list controller\n";
        return nullptr;
    }
    // Path and parent are set before initInstance, so that code run from it can already use them.
    controller->setBundlePath(path);
    controller->setParentController(parent);
    controller->initInstance();
    return controller;
}

} // namespace platform
