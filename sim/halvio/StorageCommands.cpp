/*
 * Reads and changes the device's preferences domains, property lists and files for a script. Paths
 * in the words are device paths, which FileLayer maps to the host, and a command refuses one that
 * maps nowhere before it touches anything. Changes to preferences and property lists are read back
 * and compared, since that is what shows a lost write. Errors leave as exceptions:
 * ScriptFailure::failed when the domain, key or list asked for is not there, ScriptFailure::script
 * when the request itself cannot be carried out.
 */
#include "Commands.h"
#include "DefaultsText.h"
#include "DefaultsValue.h"
#include "PropertyListJSON.h"
#include "PropertyListText.h"
#include "Suggest.h"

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

// Why a file could not be written, as far as the host's file system tells.
std::string cannotWrite(const std::string& devicePath) {
    // Called after a write has failed, this looks at the file system as it is now to find a likely
    // reason.
    auto host = platform::FileLayer::hostPath(devicePath);
    // For /a/b/c.plist the folder is /a/b, named as the device sees it rather than by its host
    // path.
    const std::string folder = devicePath.substr(0, devicePath.rfind('/'));
    std::string why = "the file system refused it";
    std::error_code error;
    // The order matters: the later tests dereference host, so its absence comes first, and errno
    // is read only where access() has just set it.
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

// The removal has failed by now, so a folder still at the path is taken to be one that is not
// empty.
std::string cannotRemove(const std::string& devicePath) {
    std::error_code error;
    auto host = platform::FileLayer::hostPath(devicePath);
    return "cannot remove " + devicePath + ": " +
           (host && std::filesystem::is_directory(*host, error)
                ? "a folder with files in it is there"
                : "the file system refused it") +
           "; it is left as it was";
}

// The words from first to the end form one value; first must not be beyond the end of the words.
DefaultsValue valueFrom(const Words& words, std::size_t first) {
    auto value = parseDefaultsValue(Words(words.begin() + static_cast<long>(first), words.end()));
    if (!value)
        throw ScriptFailure::script(value.error());
    return *value;
}

// The current value, null when the key is not held, goes in because the outcome may depend on it;
// a merge that is refused throws before anything is stored.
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
    // With no near key the suggestion is empty, and the semicolon is left out with it.
    auto near = didYouMean(key, keys);
    return "The domain/default pair of (" + domain + ", " + key + ") does not exist" +
           (near.empty() ? "" : "; " + near);
}

Answer readDefaults(const Words& words, const std::string& domain) {
    // Four words name a key ("defaults read DOMAIN KEY"); otherwise the whole domain is read.
    if (words.size() == 4) {
        auto value = CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
        if (!value)
            throw ScriptFailure::failed(missingPair(domain, words[3]));
        return {propertyListToJSON(*value), describeDefaults(*value)};
    }
    auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    // A domain that holds no keys is reported just like one that does not exist.
    if (values->count() == 0)
        throw ScriptFailure::failed("Domain " + domain + " does not exist");
    return {propertyListToJSON(*values), describeDefaults(*values)};
}

// The preferences system reports no failure to write; reading the value back shows one.
Answer writeDefault(const Words& words, const std::string& domain, const std::string& path) {
    const std::string& key = words[3];
    auto value = valueFrom(words, 4);
    // Parsing and merging both come before the set, so a bad value leaves the domain unchanged.
    auto stored = mergedValue(
        CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost),
        value, key);
    CFPreferencesSetValue(key, stored, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    auto written =
        CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    // The comparison is with the merged value, not the words given, as the merge may have changed
    // what is stored.
    if (!written || !written->isEqual(*stored))
        throw ScriptFailure::script(cannotWrite(path));
    return {};
}

Answer deleteDefaults(const Words& words, const std::string& domain, const std::string& path) {
    // As the tool does, a delete of what is not there changes nothing and says so.
    if (!platform::FileLayer::fileExists(path))
        throw ScriptFailure::failed("Domain " + domain + " does not exist");
    // The key is looked up only once the domain's file is known to exist, so a missing domain is
    // reported as such and not as a missing pair.
    if (words.size() == 4 &&
        !CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        throw ScriptFailure::failed(missingPair(domain, words[3]));
    // Without a key the whole domain goes, by removing its file; success is judged by the file
    // being gone.
    if (words.size() == 3) {
        platform::FileLayer::removeFile(path);
        if (platform::FileLayer::fileExists(path))
            throw ScriptFailure::script("cannot remove " + path + "; the domain is left as it was");
        return {};
    }
    // Setting a null value is how CFPreferences removes a key.
    CFPreferencesSetValue(words[3], nullptr, domain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    if (CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        throw ScriptFailure::script(cannotWrite(path));
    return {};
}

Answer printPropertyList(const std::string& path) {
    auto bytes = platform::FileLayer::readFile(path);
    // readFile gives nothing for several reasons; the existence test tells an absent file from one
    // that cannot be read.
    if (!bytes && !platform::FileLayer::fileExists(path))
        throw ScriptFailure::failed(path + " does not exist");
    if (!bytes)
        throw ScriptFailure::script("cannot read " + path +
                                    ": it is no regular file, or too large");
    auto list = PropertyList::parse(*bytes);
    if (!list)
        throw ScriptFailure::script(path + " is no property list");
    auto text = describePropertyList(*list);
    return {text, text};
}

// The list is rewritten whole, as a user's editor or another program would, and read back.
Answer editPropertyList(const Words& words, const std::string& path) {
    // Serialised with the preferences system's writes of the same file, which hold this lock.
    platform::FileLock lock(path);
    // The lock is held from this read through the check after the write, so no preferences write
    // can fall in between and be lost.
    auto list = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    // No list from an existing file means other content, which a rewrite would destroy; only a
    // missing file starts as an empty dictionary.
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
    // The read back is skipped when the write itself reports failure, and null then stands for
    // both cases.
    auto written = list->writeToFileAtomically(path, true)
                       ? NSDictionary::dictionaryWithContentsOfFile(path)
                       : nullptr;
    if (!written || !written->isEqual(*list))
        throw ScriptFailure::script(cannotWrite(path));
    return {};
}

} // namespace

Answer defaultsCommand(CommandContext& context) {
    const auto& words = context.words();
    const std::string& verb = words[1];
    const std::string& domain = words[2];
    // The domain is checked here for all verbs, so the helpers that take the path can rely on
    // having one.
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
    const auto& words = context.words();
    const bool print = words[1] == "print";
    const std::string& path = words[2];
    // Checked before the verb is looked at, so printing and editing both start from a path that
    // maps to the host.
    if (!platform::FileLayer::hostPath(path))
        throw ScriptFailure::script("'" + path + "' is no path under the device root");
    return print ? printPropertyList(path) : editPropertyList(words, path);
}

Answer fileCommand(CommandContext& context) {
    const auto& words = context.words();
    const bool remove = words[1] == "remove";
    if (!platform::FileLayer::hostPath(words[2]))
        throw ScriptFailure::script("'" + words[2] + "' is no path under the device root");
    if (remove) {
        // Removing what is not there succeeds: it fails only if something is still at the path
        // afterwards.
        if (!platform::FileLayer::removeFile(words[2]) && platform::FileLayer::fileExists(words[2]))
            throw ScriptFailure::script(cannotRemove(words[2]));
        return {};
    }
    // A host file named relative to the script is found beside it.
    std::filesystem::path source = words[3];
    if (source.is_relative())
        source = context.scriptFolder / source;
    std::ifstream in(source, std::ios::binary);
    std::error_code error;
    // A folder can open as a stream without error on some hosts, hence the separate test.
    if (!in || std::filesystem::is_directory(source, error))
        throw ScriptFailure::script("cannot read the host file " + source.string());
    std::ostringstream bytes;
    // An empty source sets the stream's fail bit but leaves str() empty, so an empty file is still
    // written.
    bytes << in.rdbuf();
    auto target = platform::FileLayer::hostPath(words[2]);
    // The error is not looked at here, because a missing parent folder makes the write below fail.
    // Dereferencing target relies on the path check at the top.
    std::filesystem::create_directories(target->parent_path(), error);
    if (!platform::FileLayer::writeFileAtomically(words[2], bytes.str()))
        throw ScriptFailure::script("cannot write " + words[2]);
    return {};
}

} // namespace sim
