#include "Commands.h"
#include "PropertyListJSON.h"

#include <CoreFoundation/CFPreferences.h>
#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Foundation/NSDictionary.h>

#include <fstream>
#include <sstream>

namespace sim {

Answer defaultsCommand(CommandContext& context) {
    const auto& words = context.words();
    needWords(context, 3, 6);
    const std::string& verb = words[1];
    const std::string& domain = words[2];
    auto path = platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser);
    if (!path)
        throw ScriptError{"'" + domain + "' is no preferences domain"};
    if (verb == "read") {
        needWords(context, 3, 4);
        if (words.size() == 4) {
            auto value = CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser,
                                                kCFPreferencesAnyHost);
            auto shown = value ? propertyListToJSON(*value) : nlohmann::json();
            return {shown, shown.dump()};
        }
        auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                                kCFPreferencesAnyHost);
        return {propertyListToJSON(*values), {}};
    }
    if (verb == "write") {
        needWords(context, 6, 6);
        auto typed = parseTypedValue(words[4], words[5]);
        if (!typed.value)
            throw ScriptError{typed.error};
        CFPreferencesSetValue(words[3], typed.value, domain, kCFPreferencesCurrentUser,
                              kCFPreferencesAnyHost);
        return {};
    }
    if (verb == "delete") {
        needWords(context, 3, 4);
        if (words.size() == 4)
            CFPreferencesSetValue(words[3], nullptr, domain, kCFPreferencesCurrentUser,
                                  kCFPreferencesAnyHost);
        else
            platform::FileLayer::removeFile(*path);
        return {};
    }
    throw UsageError{};
}

Answer plistCommand(CommandContext& context) {
    const auto& words = context.words();
    bool set = words.size() == 6 && words[1] == "set";
    bool remove = words.size() == 4 && words[1] == "delete";
    if (!set && !remove)
        throw UsageError{};
    const std::string& path = words[2];
    if (!platform::FileLayer::hostPath(path))
        throw ScriptError{"'" + path + "' is no path under the device root"};
    // Serialised with the preferences system's writes of the same file, which hold this lock.
    platform::FileLock lock(path);
    auto list = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    if (!list && platform::FileLayer::fileExists(path))
        throw ScriptError{path + " is not a property list of a dictionary; left as it is"};
    if (!list)
        list = NSMutableDictionary::dictionary();
    if (set) {
        auto typed = parseTypedValue(words[4], words[5]);
        if (!typed.value)
            throw ScriptError{typed.error};
        list->setObjectForKey(typed.value, words[3]);
    } else {
        list->removeObjectForKey(words[3]);
    }
    if (!list->writeToFileAtomically(path, true))
        throw ScriptError{"cannot write " + path};
    return {};
}

Answer fileCommand(CommandContext& context) {
    const auto& words = context.words();
    bool put = words.size() == 4 && words[1] == "put";
    bool remove = words.size() == 3 && words[1] == "remove";
    if (!put && !remove)
        throw UsageError{};
    if (!platform::FileLayer::hostPath(words[2]))
        throw ScriptError{"'" + words[2] + "' is no path under the device root"};
    if (remove) {
        platform::FileLayer::removeFile(words[2]);
        return {};
    }
    // A host file named relative to the script is found beside it.
    std::filesystem::path source = words[3];
    if (source.is_relative())
        source = context.scriptFolder / source;
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw ScriptError{"cannot read the host file " + source.string()};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto target = platform::FileLayer::hostPath(words[2]);
    std::error_code error;
    std::filesystem::create_directories(target->parent_path(), error);
    if (!platform::FileLayer::writeFileAtomically(words[2], bytes.str()))
        throw ScriptError{"cannot write " + words[2]};
    return {};
}

} // namespace sim
