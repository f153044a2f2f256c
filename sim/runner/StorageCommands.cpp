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

platform::ErrorOr<DefaultsValue> valueFrom(const Words& words, std::size_t first) {
    return parseDefaultsValue(Words(words.begin() + static_cast<long>(first), words.end()));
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

LineResult<Answer> readDefaults(const Words& words, const std::string& domain) {
    if (words.size() == 4) {
        auto value = CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
        if (!value)
            return LineError::failed(missingPair(domain, words[3]));
        return Answer{propertyListToJSON(*value), describeDefaults(*value)};
    }
    auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    if (values->count() == 0)
        return LineError::failed("Domain " + domain + " does not exist");
    return Answer{propertyListToJSON(*values), describeDefaults(*values)};
}

// The preferences system reports no failure to write; reading the value back shows one.
LineResult<Answer> writeDefault(const Words& words, const std::string& domain,
                                const std::string& path) {
    const std::string& key = words[3];
    auto value = TRY(valueFrom(words, 4));
    auto stored = TRY(mergeDefaultsValue(
        CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost),
        value, key));
    CFPreferencesSetValue(key, stored, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    auto written =
        CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    if (!written || !written->isEqual(*stored))
        return LineError::script(preferencesNotWritten(path));
    // Written as the defaults tool writes any key; a key of the tweak's that nothing reads is
    // most likely a slip, whose effect would only show later, somewhere else.
    if (domain == TweakSettingsKeys::kDomain && !TweakSettingsKeys::read(key))
        return Answer{{}, {}, TweakSettingsKeys::unreadKey(key)};
    return Answer{};
}

LineResult<Answer> deleteDefaults(const Words& words, const std::string& domain,
                                  const std::string& path) {
    // As the tool does, a delete of what is not there changes nothing and says so.
    if (!platform::FileLayer::fileExists(path))
        return LineError::failed("Domain " + domain + " does not exist");
    if (words.size() == 4 &&
        !CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        return LineError::failed(missingPair(domain, words[3]));
    if (words.size() == 3) {
        if (auto removed = platform::FileLayer::removeFile(path); !removed)
            return LineError::script("cannot remove " + path + ": " + removed.error() +
                                     "; the domain is left as it was");
        return Answer{};
    }
    CFPreferencesSetValue(words[3], nullptr, domain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    if (CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        return LineError::script(preferencesNotWritten(path));
    return Answer{};
}

LineResult<Answer> printPropertyList(const std::string& path) {
    auto bytes = platform::FileLayer::readFileWithReason(path);
    if (!bytes && !platform::FileLayer::fileExists(path))
        return LineError::failed(path + " does not exist");
    if (!bytes)
        return LineError::script("cannot read " + path + ": " + bytes.error());
    auto list = platform::PropertyList::parse(*bytes);
    if (!list)
        return LineError::script(path + " is no property list");
    auto text = describePropertyList(*list);
    return Answer{text, text};
}

// The list is rewritten whole, as a user's editor or another program would (in the form a
// whole-list writer chooses), and read back.
LineResult<Answer> editPropertyList(const Words& words, const std::string& path) {
    // Serialised with the preferences system's writes of the same file, which hold this lock.
    platform::FileLock lock(path);
    auto list = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    if (!list && platform::FileLayer::fileExists(path))
        return LineError::script(path + " is not a property list of a dictionary; left as it is");
    if (!list)
        list = NSMutableDictionary::dictionary();
    const std::string& key = words[3];
    if (words[1] == "set") {
        auto value = TRY(valueFrom(words, 4));
        list->setObjectForKey(TRY(mergeDefaultsValue(list->objectForKey(key), value, key)), key);
    } else
        list->removeObjectForKey(key);
    if (auto written = platform::FileLayer::writeFileAtomically(
            path, platform::PropertyList::serializeForFile(*list));
        !written)
        return LineError::script(cannotWrite(path, written));
    auto reread = NSDictionary::dictionaryWithContentsOfFile(path);
    if (!reread || !reread->isEqual(*list))
        return LineError::script("cannot write " + path + ": it does not read back as written");
    return Answer{};
}

} // namespace

LineResult<Answer> defaultsCommand(CommandContext& context) {
    context.device.noteFilesWritten();
    const auto& words = context.words();
    const std::string& verb = words[1];
    const std::string& domain = words[2];
    auto path = platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser);
    if (!path)
        return LineError::script("'" + domain + "' is no preferences domain");
    if (verb == "read")
        return readDefaults(words, domain);
    if (verb == "write")
        return writeDefault(words, domain, *path);
    return deleteDefaults(words, domain, *path);
}

LineResult<Answer> plistCommand(CommandContext& context) {
    context.device.noteFilesWritten();
    const auto& words = context.words();
    const bool print = words[1] == "print";
    const std::string& path = words[2];
    if (!platform::FileLayer::hostPath(path))
        return LineError::script("'" + path + "' is no path under the device root");
    return print ? printPropertyList(path) : editPropertyList(words, path);
}

LineResult<Answer> fileCommand(CommandContext& context) {
    context.device.noteFilesWritten();
    const auto& words = context.words();
    const bool remove = words[1] == "remove";
    if (!platform::FileLayer::hostPath(words[2]))
        return LineError::script("'" + words[2] + "' is no path under the device root");
    if (remove) {
        if (auto removed = platform::FileLayer::removeFile(words[2]); !removed)
            return LineError::script("cannot remove " + words[2] + ": " + removed.error() +
                                     "; it is left as it was");
        return Answer{};
    }
    // A host file named relative to the script is found beside it.
    std::filesystem::path source = words[3];
    if (source.is_relative())
        source = context.scriptFolder / source;
    std::ifstream in(source, std::ios::binary);
    std::error_code error;
    if (!in || std::filesystem::is_directory(source, error))
        return LineError::script("cannot read the host file " + source.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string folder = words[2].substr(0, words[2].rfind('/'));
    if (auto made = platform::FileLayer::makeFolders(folder.empty() ? "/" : folder); !made)
        return LineError::script("cannot write " + words[2] + ": " + made.error());
    if (auto written = platform::FileLayer::writeFileAtomically(words[2], bytes.str()); !written)
        return LineError::script("cannot write " + words[2] + ": " + written.error());
    return Answer{};
}

} // namespace sim
