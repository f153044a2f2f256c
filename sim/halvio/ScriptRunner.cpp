#include "ScriptRunner.h"

#include "Expectation.h"
#include "PropertyListJSON.h"
#include "ScriptLine.h"

#include <CoreFoundation/CFPreferences.h>
#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyList.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace sim {
namespace {

void needWords(const ScriptRunner::Words& words, std::size_t least, std::size_t most,
               const std::string& usage) {
    if (words.size() < least || words.size() > most)
        throw ScriptError{"expected: " + usage};
}

double parseSeconds(const std::string& text, const std::string& usage) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value < 0)
        throw ScriptError{"expected: " + usage + " ('" + text + "' is no number of 0 or more)"};
    return value;
}

double parseNumber(const std::string& text, const std::string& usage) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        throw ScriptError{"expected: " + usage + " ('" + text + "' is no number)"};
    return value;
}

std::string joinWords(const ScriptRunner::Words& words, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < words.size(); ++i)
        text += (i > from ? " " : "") + words[i];
    return text;
}

} // namespace

ScriptRunner::ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder, bool echo)
    : device_(device), scriptFolder_(std::move(scriptFolder)), echo_(echo) {}

const std::vector<ScriptRunner::Command>& ScriptRunner::commands() {
    static const std::vector<Command> table = {
        {"device", "device KEY=VALUE ...   set the profile before boot: " +
                       std::string(platform::DeviceProfile::keysHelp())},
        {"boot", "boot                    start SpringBoard and Settings"},
        {"respring", "respring                restart SpringBoard"},
        {"crash",
         "crash springboard       SpringBoard dies as a crash would; respring brings it back"},
        {"activator", "activator send NAME | activator list"},
        {"brightness", "brightness L            set the backlight level directly"},
        {"touch", "touch down X Y | touch move X Y | touch up | touch cancel   one finger, in "
                  "screen points"},
        {"switch", "switch state | switch set on|off|indeterminate | switch alternate   the "
                   "Flipswitch toggle"},
        {"front", "front BUNDLEID | front none | front noid   the application in front changes"},
        {"lock", "lock | unlock           the device lock"},
        {"orient",
         "orient N                device orientation 1 to 6 (the interface follows 1 to 4)"},
        {"wait", "wait SECONDS            advance the virtual clock"},
        {"defaults", "defaults read|write|delete DOMAIN [KEY] [-bool|-int|-float|-string VALUE]"},
        {"plist", "plist set PATH KEY -bool|-int|-float|-string VALUE | plist delete PATH KEY"},
        {"file", "file put PATH HOSTFILE | file remove PATH"},
        {"notify", "notify post NAME        post a Darwin notification device-wide"},
        {"settings",
         "settings open [URL] | settings rows | settings set ROW VALUE | settings tap ROW | "
         "settings hold ROW   the pane in Settings (ROW: key, identifier or label; heart)"},
        {"sheet", "sheet | sheet choose TITLE | sheet cancel   what is presented over the pane"},
        {"state", "state                   the whole observable device, as JSON"},
        {"expect", "expect PATH OP VALUE    fail the run unless the state agrees "
                   "(OP: == != < <= > >= ~= contains)"},
        {"say", "say TEXT                print a line of narration"},
        {"help", "help                    this list"},
    };
    return table;
}

std::string ScriptRunner::usage() {
    std::string text = "halvio commands, one per line (# starts a comment):\n";
    for (const auto& command : commands())
        text += "  " + command.usage + "\n";
    return text;
}

int ScriptRunner::run(std::istream& input, const std::string& sourceName) {
    std::string text;
    for (int number = 1; std::getline(input, text); ++number) {
        auto line = splitScriptLine(text);
        try {
            if (!line.error.empty())
                throw ScriptError{line.error};
            if (line.words.empty())
                continue;
            bool narration = line.words.front() == "say";
            if (echo_ && !narration)
                std::cout << "$ " << text << "\n";
            // Narration is printed as written, quotes and all.
            line_ = &line;
            std::string answer = narration ? "\n" + line.rawFrom(1) : execute(line.words);
            if (!answer.empty())
                std::cout << answer << (answer.back() == '\n' ? "" : "\n");
            std::cout.flush();
        } catch (const ScriptError& error) {
            std::cerr << sourceName << ":" << number << ": " << error.message << "\n";
            return 2;
        } catch (const DeviceError& error) {
            std::cerr << sourceName << ":" << number << ": " << error.message << "\n";
            return 2;
        } catch (const ExpectationFailed& failure) {
            std::cerr << sourceName << ":" << number << ": " << text << ": " << failure.message
                      << "\n";
            return 1;
        }
    }
    return 0;
}

std::string ScriptRunner::execute(const Words& words) {
    const std::string& name = words.front();
    if (name == "device")
        return deviceCommand(words);
    if (name == "boot" || name == "respring") {
        needWords(words, 1, 1, name);
        name == "boot" ? device_.boot() : device_.respring();
        return {};
    }
    if (name == "crash")
        return crashCommand(words);
    if (name == "activator")
        return activatorCommand(words);
    if (name == "brightness") {
        needWords(words, 2, 2, "brightness L");
        device_.send("SpringBoard",
                     {{"cmd", "brightness"}, {"level", parseNumber(words[1], "brightness L")}});
        return {};
    }
    if (name == "touch")
        return touchCommand(words);
    if (name == "settings")
        return settingsCommand(words);
    if (name == "sheet")
        return sheetCommand(words);
    if (name == "switch")
        return switchCommand(words);
    if (name == "front") {
        needWords(words, 2, 2, "front BUNDLEID | front none | front noid");
        nlohmann::json application = words[1] == "none"
                                         ? nlohmann::json()
                                         : nlohmann::json(words[1] == "noid" ? "" : words[1]);
        device_.send("SpringBoard", {{"cmd", "front"}, {"application", application}});
        return {};
    }
    if (name == "lock" || name == "unlock") {
        needWords(words, 1, 1, name);
        device_.profile().locked = name == "lock";
        device_.send("SpringBoard", {{"cmd", "lock"}, {"locked", name == "lock"}});
        return {};
    }
    if (name == "orient") {
        needWords(words, 2, 2, "orient N");
        double orientation = parseNumber(words[1], "orient N");
        if (orientation < 1 || orientation > 6 || orientation != static_cast<int>(orientation))
            throw ScriptError{"expected: orient N, with N a whole number from 1 to 6"};
        device_.profile().orient(static_cast<int>(orientation));
        device_.send("SpringBoard",
                     {{"cmd", "orient"}, {"orientation", static_cast<int>(orientation)}});
        return {};
    }
    if (name == "wait") {
        needWords(words, 2, 2, "wait SECONDS");
        device_.wait(parseSeconds(words[1], "wait SECONDS"));
        return {};
    }
    if (name == "defaults")
        return defaultsCommand(words);
    if (name == "plist")
        return plistCommand(words);
    if (name == "file")
        return fileCommand(words);
    if (name == "notify") {
        needWords(words, 3, 3, "notify post NAME");
        if (words[1] != "post")
            throw ScriptError{"expected: notify post NAME"};
        device_.postDarwinNotification(words[2]);
        return {};
    }
    if (name == "state") {
        needWords(words, 1, 2, "state [PATH]");
        auto state = device_.state();
        return (words.size() == 2 ? lookUpStatePath(state, words[1]) : state).dump(2);
    }
    if (name == "expect")
        return expectCommand(words);
    if (name == "help")
        return usage();
    throw ScriptError{"unknown command '" + name + "'; help lists the commands"};
}

// The death is the answer, and the run goes on for the script to look at the device and
// respring.
std::string ScriptRunner::crashCommand(const Words& words) {
    if (words.size() != 2 || words[1] != "springboard")
        throw ScriptError{"expected: crash springboard"};
    return device_.crash("SpringBoard");
}

std::string ScriptRunner::touchCommand(const Words& words) {
    const std::string usage = "touch down X Y | touch move X Y | touch up | touch cancel";
    bool located = words.size() == 4 && (words[1] == "down" || words[1] == "move");
    bool lifted = words.size() == 2 && (words[1] == "up" || words[1] == "cancel");
    if (!located && !lifted)
        throw ScriptError{"expected: " + usage};
    nlohmann::json request = {{"cmd", "touch"}, {"phase", words[1]}};
    if (located) {
        request["x"] = parseNumber(words[2], usage);
        request["y"] = parseNumber(words[3], usage);
    }
    device_.send("SpringBoard", request);
    return {};
}

std::string ScriptRunner::switchCommand(const Words& words) {
    const std::string usage = "switch state | switch set on|off|indeterminate | switch alternate";
    bool query = words.size() == 2 && (words[1] == "state" || words[1] == "alternate");
    bool set = words.size() == 3 && words[1] == "set" &&
               (words[2] == "on" || words[2] == "off" || words[2] == "indeterminate");
    if (!query && !set)
        throw ScriptError{"expected: " + usage};
    if (set) {
        device_.send("SpringBoard", {{"cmd", "switch.set"}, {"state", words[2]}});
        return {};
    }
    auto answer = device_.send("SpringBoard", {{"cmd", "switch." + words[1]}});
    return words[1] == "state" ? answer.dump(2) : std::string();
}

std::string ScriptRunner::deviceCommand(const Words& words) {
    const std::string usage = "device KEY=VALUE ...";
    needWords(words, 2, 64, usage);
    if (device_.booted())
        throw ScriptError{"the profile is fixed at boot; give device settings before boot"};
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto equals = words[i].find('=');
        if (equals == std::string::npos)
            throw ScriptError{"expected KEY=VALUE, not '" + words[i] + "'"};
        if (auto error =
                device_.profile().set(words[i].substr(0, equals), words[i].substr(equals + 1)))
            throw ScriptError{*error};
    }
    return {};
}

std::string ScriptRunner::activatorCommand(const Words& words) {
    if (words.size() == 3 && words[1] == "send")
        return device_.send("SpringBoard", {{"cmd", "activator.send"}, {"name", words[2]}});
    if (words.size() != 2 || words[1] != "list")
        throw ScriptError{"expected: activator send NAME | activator list"};
    std::string answer;
    for (const auto& listener : device_.send("SpringBoard", {{"cmd", "activator.list"}})) {
        const auto& icon = listener.at("icon");
        answer += listener.at("name").get<std::string>() + ": " + listener.at("title").dump() +
                  ", " + listener.at("description").dump() + ", group " +
                  listener.at("group").dump() + ", icon " +
                  (icon.is_array() ? icon.at(0).dump() + "x" + icon.at(1).dump() : "none") + "\n";
    }
    return answer;
}

std::string ScriptRunner::defaultsCommand(const Words& words) {
    const std::string usage =
        "defaults read|write|delete DOMAIN [KEY] [-bool|-int|-float|-string VALUE]";
    needWords(words, 3, 6, usage);
    const std::string& verb = words[1];
    const std::string& domain = words[2];
    auto path = platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser);
    if (!path)
        throw ScriptError{"'" + domain + "' is no preferences domain"};
    if (verb == "read") {
        needWords(words, 3, 4, "defaults read DOMAIN [KEY]");
        if (words.size() == 4) {
            auto value = CFPreferencesCopyValue(words[3], domain, kCFPreferencesCurrentUser,
                                                kCFPreferencesAnyHost);
            return value ? propertyListToJSON(*value).dump() : "null";
        }
        auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                                kCFPreferencesAnyHost);
        return propertyListToJSON(*values).dump(2);
    }
    if (verb == "write") {
        needWords(words, 6, 6, "defaults write DOMAIN KEY -bool|-int|-float|-string VALUE");
        auto typed = parseTypedValue(words[4], words[5]);
        if (!typed.value)
            throw ScriptError{typed.error};
        CFPreferencesSetValue(words[3], typed.value, domain, kCFPreferencesCurrentUser,
                              kCFPreferencesAnyHost);
        return {};
    }
    if (verb == "delete") {
        needWords(words, 3, 4, "defaults delete DOMAIN [KEY]");
        if (words.size() == 4)
            CFPreferencesSetValue(words[3], nullptr, domain, kCFPreferencesCurrentUser,
                                  kCFPreferencesAnyHost);
        else
            platform::FileLayer::removeFile(*path);
        return {};
    }
    throw ScriptError{"expected: " + usage};
}

std::string ScriptRunner::plistCommand(const Words& words) {
    const std::string usage =
        "plist set PATH KEY -bool|-int|-float|-string VALUE | plist delete PATH KEY";
    bool set = words.size() == 6 && words[1] == "set";
    bool remove = words.size() == 4 && words[1] == "delete";
    if (!set && !remove)
        throw ScriptError{"expected: " + usage};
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

std::string ScriptRunner::fileCommand(const Words& words) {
    bool put = words.size() == 4 && words[1] == "put";
    bool remove = words.size() == 3 && words[1] == "remove";
    if (!put && !remove)
        throw ScriptError{"expected: file put PATH HOSTFILE | file remove PATH"};
    if (!platform::FileLayer::hostPath(words[2]))
        throw ScriptError{"'" + words[2] + "' is no path under the device root"};
    if (remove) {
        platform::FileLayer::removeFile(words[2]);
        return {};
    }
    // A host file named relative to the script is found beside it.
    std::filesystem::path source = words[3];
    if (source.is_relative())
        source = scriptFolder_ / source;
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

std::string ScriptRunner::expectCommand(const Words& words) {
    needWords(words, 4, 64, "expect PATH OP VALUE");
    // The value is JSON as written, quotes kept, or else the words as plain text.
    std::string value = line_ ? line_->rawFrom(3) : "";
    if (nlohmann::json::parse(value, nullptr, false).is_discarded())
        value = joinWords(words, 3);
    auto result = checkExpectation(device_.state(), words[1], words[2], value);
    if (!result.error.empty())
        throw ScriptError{result.error};
    if (!result.holds)
        throw ExpectationFailed{"the state has " + result.actual.dump()};
    return echo_ ? "  ok" : "";
}

} // namespace sim
