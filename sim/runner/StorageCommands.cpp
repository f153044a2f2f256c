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

// The domain a defaults line names, with its file; what is written there lies behind the
// processes' backs.
struct Domain {
    std::string name;
    std::string path;
};

LineResult<Domain> domainOf(CommandContext& context, const Arguments& arguments) {
    context.device.noteFilesWritten();
    const std::string& domain = arguments.word("DOMAIN");
    auto path = platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser);
    if (!path)
        return LineError::script("'" + domain + "' is no preferences domain");
    return Domain{domain, *path};
}

// A path under the root that a plist or file line names.
LineResult<std::string> devicePathOf(CommandContext& context, const Arguments& arguments) {
    context.device.noteFilesWritten();
    const std::string& path = arguments.word("PATH");
    if (!platform::FileLayer::hostPath(path))
        return LineError::script("'" + path + "' is no path under the device root");
    return path;
}

// The list is rewritten whole, as a user's editor or another program would (in the form a
// whole-list writer chooses), and read back.
// `value` is the words of the value to set, none for a delete.
LineResult<Answer> editPropertyList(const std::string& path, const std::string& key,
                                    const std::optional<Words>& value) {
    // Serialised with the preferences system's writes of the same file, which hold this lock.
    platform::FileLock lock(path);
    auto list = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    if (!list && platform::FileLayer::fileExists(path))
        return LineError::script(path + " is not a property list of a dictionary; left as it is");
    if (!list)
        list = NSMutableDictionary::dictionary();
    if (value) {
        auto read = TRY(parseDefaultsValue(*value));
        list->setObjectForKey(TRY(mergeDefaultsValue(list->objectForKey(key), read, key)), key);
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

LineResult<Answer> defaultsReadCommand(CommandContext& context, const Arguments& arguments) {
    const auto domain = TRY(domainOf(context, arguments));
    if (auto key = arguments.optional("KEY")) {
        auto value = CFPreferencesCopyValue(*key, domain.name, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
        if (!value)
            return LineError::failed(missingPair(domain.name, *key));
        return Answer{propertyListToJSON(*value), describeDefaults(*value)};
    }
    auto values = CFPreferencesCopyMultiple(nullptr, domain.name, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    if (values->count() == 0)
        return LineError::failed("Domain " + domain.name + " does not exist");
    return Answer{propertyListToJSON(*values), describeDefaults(*values)};
}

// The preferences system reports no failure to write; reading the value back shows one.
LineResult<Answer> defaultsWriteCommand(CommandContext& context, const Arguments& arguments) {
    const auto domain = TRY(domainOf(context, arguments));
    const std::string& key = arguments.word("KEY");
    auto value = TRY(parseDefaultsValue(arguments.words("VALUE")));
    auto stored = TRY(mergeDefaultsValue(
        CFPreferencesCopyValue(key, domain.name, kCFPreferencesCurrentUser, kCFPreferencesAnyHost),
        value, key));
    CFPreferencesSetValue(key, stored, domain.name, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    auto written =
        CFPreferencesCopyValue(key, domain.name, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    if (!written || !written->isEqual(*stored))
        return LineError::script(preferencesNotWritten(domain.path));
    // Written as the defaults tool writes any key; a key of the tweak's that nothing reads is
    // most likely a slip, whose effect would only show later, somewhere else.
    if (domain.name == TweakSettingsKeys::kDomain && !TweakSettingsKeys::read(key))
        return Answer{{}, {}, TweakSettingsKeys::unreadKey(key)};
    return Answer{};
}

LineResult<Answer> defaultsDeleteCommand(CommandContext& context, const Arguments& arguments) {
    const auto domain = TRY(domainOf(context, arguments));
    const auto key = arguments.optional("KEY");
    // As the tool does, a delete of what is not there changes nothing and says so.
    if (!platform::FileLayer::fileExists(domain.path))
        return LineError::failed("Domain " + domain.name + " does not exist");
    if (key && !CFPreferencesCopyValue(*key, domain.name, kCFPreferencesCurrentUser,
                                       kCFPreferencesAnyHost))
        return LineError::failed(missingPair(domain.name, *key));
    if (!key) {
        if (auto removed = platform::FileLayer::removeFile(domain.path); !removed)
            return LineError::script("cannot remove " + domain.path + ": " + removed.error() +
                                     "; the domain is left as it was");
        return Answer{};
    }
    CFPreferencesSetValue(*key, nullptr, domain.name, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    if (CFPreferencesCopyValue(*key, domain.name, kCFPreferencesCurrentUser, kCFPreferencesAnyHost))
        return LineError::script(preferencesNotWritten(domain.path));
    return Answer{};
}

LineResult<Answer> plistPrintCommand(CommandContext& context, const Arguments& arguments) {
    const auto path = TRY(devicePathOf(context, arguments));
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

LineResult<Answer> plistSetCommand(CommandContext& context, const Arguments& arguments) {
    const auto path = TRY(devicePathOf(context, arguments));
    return editPropertyList(path, arguments.word("KEY"), arguments.words("VALUE"));
}

LineResult<Answer> plistDeleteCommand(CommandContext& context, const Arguments& arguments) {
    const auto path = TRY(devicePathOf(context, arguments));
    return editPropertyList(path, arguments.word("KEY"), std::nullopt);
}

LineResult<Answer> fileRemoveCommand(CommandContext& context, const Arguments& arguments) {
    const auto path = TRY(devicePathOf(context, arguments));
    if (auto removed = platform::FileLayer::removeFile(path); !removed)
        return LineError::script("cannot remove " + path + ": " + removed.error() +
                                 "; it is left as it was");
    return Answer{};
}

// A host file named relative to the script is found beside it.
LineResult<Answer> filePutCommand(CommandContext& context, const Arguments& arguments) {
    const auto path = TRY(devicePathOf(context, arguments));
    std::filesystem::path source = arguments.word("HOSTFILE");
    if (source.is_relative())
        source = context.scriptFolder / source;
    std::ifstream in(source, std::ios::binary);
    std::error_code error;
    if (!in || std::filesystem::is_directory(source, error))
        return LineError::script("cannot read the host file " + source.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string folder = path.substr(0, path.rfind('/'));
    if (auto made = platform::FileLayer::makeFolders(folder.empty() ? "/" : folder); !made)
        return LineError::script("cannot write " + path + ": " + made.error());
    if (auto written = platform::FileLayer::writeFileAtomically(path, bytes.str()); !written)
        return LineError::script("cannot write " + path + ": " + written.error());
    return Answer{};
}

} // namespace sim
