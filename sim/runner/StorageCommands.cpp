#include <defaults/DefaultsText.h>
#include <defaults/DefaultsValue.h>
#include <defaults/PropertyListJSON.h>
#include <defaults/PropertyListText.h>
#include <defaults/TweakSettingsKeys.h>
#include <runner/Commands.h>
#include <script/Suggest.h>

#include <CoreFoundation/CFPreferences.h>
#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyList.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace {

std::string cannotWrite(const std::string& devicePath, const platform::ErrorOr<void>& failure) {
    return "cannot write " + devicePath + ": " + failure.error() + "; nothing was written";
}

// Why the preferences system did not write a domain's file, which it cannot report itself, as
// far as the host's file system tells.
std::string preferencesNotWritten(const std::string& devicePath) {
    auto host = platform::FileLayer::hostPath(devicePath);
    const std::string folder = devicePath.substr(0, devicePath.rfind('/'));
    std::string why = "the file system refused it";
    std::error_code error;
    if (!host)
        why = "the path leaves the device root";
    else if (std::filesystem::is_directory(*host, error))
        why = "a folder is there";
    else if (!std::filesystem::is_directory(host->parent_path(), error))
        why = "there is no folder " + folder;
    else if (::access(host->parent_path().c_str(), W_OK) != 0)
        why = folder + ": " + std::strerror(errno);
    return "cannot write " + devicePath + ": " + why + "; nothing was written";
}

DefaultsValue valueFrom(const Words& words, std::size_t first) {
    auto value = parseDefaultsValue(Words(words.begin() + static_cast<long>(first), words.end()));
    if (!value)
        throw ScriptFailure::script(value.error());
    return *value;
}

id mergedValue(const id& current, const DefaultsValue& value, const std::string& key) {
    auto merged = mergeDefaultsValue(current, value, key);
    if (!merged)
        throw ScriptFailure::script(merged.error());
    return *merged;
}

// The tool's own words for a key the domain does not hold, with the nearest keys it does.
std::string missingPair(const std::string& domain, const std::string& key) {
    std::vector<std::string> keys;
    auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    for (const auto& [held, value] : values->entries())
        keys.push_back(held);
    auto near = didYouMean(key, keys);
    return "The domain/default pair of (" + domain + ", " + key + ") does not exist" +
           (near.empty() ? "" : "; " + near);
}

Answer readDefaults(const Words& words, const std::string& domain) {
    if (words.size() == 4) {
        auto value = CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
        if (!value)
            throw ScriptFailure::failed(missingPair(domain, words[3]));
        return {propertyListToJSON(*value), describeDefaults(*value)};
    }
    auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    if (values->count() == 0)
        throw ScriptFailure::failed("Domain " + domain + " does not exist");
    return {propertyListToJSON(*values), describeDefaults(*values)};
}

// The preferences system reports no failure to write; reading the value back shows one.
Answer writeDefault(const Words& words, const std::string& domain, const std::string& path) {
    const std::string& key = words[3];
    auto value = valueFrom(words, 4);
    auto stored = mergedValue(
        CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost),
        value, key);
    CFPreferencesSetValue(key, stored, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    auto written =
        CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    if (!written || !written->isEqual(*stored))
        throw ScriptFailure::script(preferencesNotWritten(path));
    // Written as the defaults tool writes any key; a key of the tweak's that nothing reads is
    // most likely a slip, whose effect would only show later, somewhere else.
    if (domain == TweakSettingsKeys::kDomain && !TweakSettingsKeys::read(key))
        return {{}, {}, TweakSettingsKeys::unreadKey(key)};
    return {};
}

Answer deleteDefaults(const Words& words, const std::string& domain, const std::string& path) {
    // As the tool does, a delete of what is not there changes nothing and says so.
    if (!platform::FileLayer::fileExists(path))
        throw ScriptFailure::failed("Domain " + domain + " does not exist");
    if (words.size() == 4 &&
        !CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        throw ScriptFailure::failed(missingPair(domain, words[3]));
    if (words.size() == 3) {
        if (auto removed = platform::FileLayer::removeFile(path); !removed)
            throw ScriptFailure::script("cannot remove " + path + ": " + removed.error() +
                                        "; the domain is left as it was");
        return {};
    }
    CFPreferencesSetValue(words[3], nullptr, domain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    if (CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        throw ScriptFailure::script(preferencesNotWritten(path));
    return {};
}

Answer printPropertyList(const std::string& path) {
    auto bytes = platform::FileLayer::readFileWithReason(path);
    if (!bytes && !platform::FileLayer::fileExists(path))
        throw ScriptFailure::failed(path + " does not exist");
    if (!bytes)
        throw ScriptFailure::script("cannot read " + path + ": " + bytes.error());
    auto list = platform::PropertyList::parse(*bytes);
    if (!list)
        throw ScriptFailure::script(path + " is no property list");
    auto text = describePropertyList(*list);
    return {text, text};
}

// The list is rewritten whole, as a user's editor or another program would (in the form a
// whole-list writer chooses), and read back.
Answer editPropertyList(const Words& words, const std::string& path) {
    // Serialised with the preferences system's writes of the same file, which hold this lock.
    platform::FileLock lock(path);
    auto list = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    if (!list && platform::FileLayer::fileExists(path))
        throw ScriptFailure::script(path +
                                    " is not a property list of a dictionary; left as it is");
    if (!list)
        list = NSMutableDictionary::dictionary();
    const std::string& key = words[3];
    if (words[1] == "set")
        list->setObjectForKey(mergedValue(list->objectForKey(key), valueFrom(words, 4), key), key);
    else
        list->removeObjectForKey(key);
    if (auto written = platform::FileLayer::writeFileAtomically(
            path, platform::PropertyList::serializeForFile(*list));
        !written)
        throw ScriptFailure::script(cannotWrite(path, written));
    auto reread = NSDictionary::dictionaryWithContentsOfFile(path);
    if (!reread || !reread->isEqual(*list))
        throw ScriptFailure::script("cannot write " + path + ": it does not read back as written");
    return {};
}

} // namespace

Answer defaultsCommand(CommandContext& context) {
    context.device.noteFilesWritten();
    const auto& words = context.words();
    const std::string& verb = words[1];
    const std::string& domain = words[2];
    auto path = platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser);
    if (!path)
        throw ScriptFailure::script("'" + domain + "' is no preferences domain");
    if (verb == "read")
        return readDefaults(words, domain);
    if (verb == "write")
        return writeDefault(words, domain, *path);
    return deleteDefaults(words, domain, *path);
}

Answer plistCommand(CommandContext& context) {
    context.device.noteFilesWritten();
    const auto& words = context.words();
    const bool print = words[1] == "print";
    const std::string& path = words[2];
    if (!platform::FileLayer::hostPath(path))
        throw ScriptFailure::script("'" + path + "' is no path under the device root");
    return print ? printPropertyList(path) : editPropertyList(words, path);
}

Answer fileCommand(CommandContext& context) {
    context.device.noteFilesWritten();
    const auto& words = context.words();
    const bool remove = words[1] == "remove";
    if (!platform::FileLayer::hostPath(words[2]))
        throw ScriptFailure::script("'" + words[2] + "' is no path under the device root");
    if (remove) {
        if (auto removed = platform::FileLayer::removeFile(words[2]); !removed)
            throw ScriptFailure::script("cannot remove " + words[2] + ": " + removed.error() +
                                        "; it is left as it was");
        return {};
    }
    // A host file named relative to the script is found beside it.
    std::filesystem::path source = words[3];
    if (source.is_relative())
        source = context.scriptFolder / source;
    std::ifstream in(source, std::ios::binary);
    std::error_code error;
    if (!in || std::filesystem::is_directory(source, error))
        throw ScriptFailure::script("cannot read the host file " + source.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string folder = words[2].substr(0, words[2].rfind('/'));
    if (auto made = platform::FileLayer::makeFolders(folder.empty() ? "/" : folder); !made)
        throw ScriptFailure::script("cannot write " + words[2] + ": " + made.error());
    if (auto written = platform::FileLayer::writeFileAtomically(words[2], bytes.str()); !written)
        throw ScriptFailure::script("cannot write " + words[2] + ": " + written.error());
    return {};
}

} // namespace sim
