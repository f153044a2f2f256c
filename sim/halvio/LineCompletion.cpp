/*
 * Works out the words Tab can offer at halvio's prompt. candidates matches the words already typed
 * against each form of the command, then gathers the literals and placeholder values that form
 * takes at the next position. forPlaceholder turns a placeholder into real words from the command
 * table, the device's profile, its live state, its preferences or its file system. Nothing is
 * cached here, so a call reads the device afresh. The typed word only picks the folder or dotted
 * level to list; LineEditor drops what does not start with it, so candidates have to be whole
 * words, not just the missing ends.
 */
#include <halvio/LineCompletion.h>

#include <defaults/TweakSettingsKeys.h>
#include <profile/DeviceSettings.h>
#include <profile/LineGuard.h>
#include <protocol/DeviceState.h>
#include <runner/CommandTable.h>

#include <CoreFoundation/CFPreferences.h>
#include <Device/FileLayer.h>

#include <algorithm>

namespace sim {
namespace {

using Words = std::vector<std::string>;

// Keeps the order of first arrival. Repeats matter to LineEditor: it finishes a word with a space
// only when exactly one candidate is left, so a row whose key and label are equal would otherwise
// count as two.
void addOnce(Words& words, const std::string& word) {
    if (!word.empty() && std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(word);
}

// Every name a row of the pane answers to, the rows a link leads to included.
void addRowNames(const nlohmann::json& rows, Words& names) {
    if (!rows.is_array())
        return;
    for (const auto& row : rows) {
        for (const char* field : {"key", "label", "id"})
            if (row.contains(field) && row[field].is_string())
                addOnce(names, row[field].get<std::string>());
        // A row without "rows" passes null down, and the array check at the top ends the recursion
        // there.
        addRowNames(row.value("rows", nlohmann::json()), names);
    }
}

const nlohmann::json* findRow(const nlohmann::json& rows, const std::string& name) {
    if (!rows.is_array())
        return nullptr;
    for (const auto& row : rows) {
        // A missing field reads as null, which never equals a string, so a row need not carry all
        // three names.
        for (const char* field : {"key", "label", "id"})
            if (row.value(field, nlohmann::json()) == name)
                return &row;
        if (auto* found = findRow(row.value("rows", nlohmann::json()), name))
            return found;
    }
    return nullptr;
}

} // namespace

std::vector<std::string> LineCompletion::candidates(const Words& before,
                                                    const std::string& typed) const {
    if (before.empty())
        return commandNames();
    // The guard is split off the first word before the lookup, and the bare name is what
    // forPlaceholder compares, so a guarded command completes like a plain one.
    const std::string name = LineGuard::split(before.front()).name;
    const Command* command = findCommand(name);
    if (!command)
        return {};
    Words words = before;
    words.push_back(typed);
    // Word 0 is the command, so the count of finished words is also the index of the one being
    // typed: after "defaults write" it is 2.
    const std::size_t place = before.size();
    Words found;
    for (const auto& form : command->forms) {
        // A form is in question while the words before fit the words it writes.
        bool fits = true;
        // Starts at 1 because the command itself is already matched. A placeholder accepts
        // whatever word was given, while a literal has to match exactly. With only the command
        // typed the loop does not run and every form stays in question.
        for (std::size_t i = 1; i < place && fits; ++i) {
            auto literals = form.literalsAt(i);
            fits = form.placeholderAt(i) ||
                   std::find(literals.begin(), literals.end(), words[i]) != literals.end();
        }
        if (!fits)
            continue;
        // A form may take both literals and a placeholder at one position, and several forms may
        // fit at once, so the results are merged without repeats.
        for (const auto& literal : form.literalsAt(place))
            addOnce(found, literal);
        if (auto placeholder = form.placeholderAt(place))
            for (const auto& word : forPlaceholder(name, *placeholder, before, typed))
                addOnce(found, word);
    }
    return found;
}

// The first test that holds decides. The same placeholder can mean different things under
// different commands, so some tests also look at the command and at how many words stand before. A
// placeholder with no source here gives an empty list.
std::vector<std::string> LineCompletion::forPlaceholder(const std::string& command,
                                                        const std::string& placeholder,
                                                        const Words& before,
                                                        const std::string& typed) const {
    if (placeholder == "COMMAND")
        return commandNames();
    if (placeholder == "KEY=VALUE") {
        auto keys = deviceSettingKeys();
        // The trailing '=' tells LineEditor that the word is unfinished, so it adds no space and
        // the value can follow directly.
        for (auto& key : keys)
            key += "=";
        return keys;
    }
    if (placeholder == "LISTENER")
        return listeners();
    if (placeholder == "BUNDLEID")
        return device_.profile().apps;
    if (placeholder == "DOMAIN")
        return domains();
    if (placeholder == "ROW")
        return rows();
    // The count makes before[2] valid and the last finished word: the row whose value is being
    // typed.
    if (placeholder == "VALUE" && command == "settings" && before.size() == 3)
        return choices(before[2]);
    if (placeholder == "OP")
        return {"==", "!=", "<", "<=", ">", ">=", "contains", "~=", "has"};
    // Has to come before the plain PATH test below, which would offer files of the device where
    // these two commands take a dotted path into the state.
    if (placeholder == "PATH" && (command == "state" || command == "expect"))
        return stateKeys(typed);
    if (placeholder == "TITLE") {
        Words titles;
        const auto sheet = device_.booted() ? stateNow()[DeviceState::kSheet] : nlohmann::json();
        for (const auto& title : sheet.value("buttons", nlohmann::json::array()))
            if (title.is_string())
                titles.push_back(title.get<std::string>());
        return titles;
    }
    if (placeholder == "PATH")
        return devicePaths(typed);
    if (placeholder == "KEY" && command == "defaults" && before.size() == 3)
        return defaultsKeys(before[1], before[2]);
    // In "defaults write D K" the domain D is before[2] and the key K is before[3], so four
    // finished words are needed before a type can be offered.
    if (placeholder == "VALUE" && command == "defaults" && before.size() == 4)
        return valueFlags(before[2], before[3]);
    if (placeholder == "NAME" && command == "notify")
        return TweakSettingsKeys::notifications();
    return {};
}

// The keys the domain holds; and for a write to the tweak's domain, every key the tweak reads,
// an application's for each application installed.
std::vector<std::string> LineCompletion::defaultsKeys(const std::string& verb,
                                                      const std::string& domain) const {
    Words keys;
    if (verb == "write" && domain == TweakSettingsKeys::kDomain)
        for (const auto& key : TweakSettingsKeys::keys()) {
            // The prefix alone is not a usable key, so it is replaced by one key for each
            // installed application.
            if (key.name.starts_with(TweakSettingsKeys::kDisablePrefix))
                for (const auto& app : device_.profile().apps)
                    addOnce(keys, TweakSettingsKeys::kDisablePrefix + app);
            else
                addOnce(keys, key.name);
        }
    // A null key list asks for everything stored in the domain. Keys already offered above are not
    // repeated.
    auto values = CFPreferencesCopyMultiple(nullptr, domain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    for (const auto& [key, value] : values->entries())
        addOnce(keys, key);
    return keys;
}

// The type a written value takes: the one the tweak reads its key as, else any.
std::vector<std::string> LineCompletion::valueFlags(const std::string& domain,
                                                    const std::string& key) const {
    // A key the tweak has no type for falls through to the full list, as any other domain does.
    if (domain == TweakSettingsKeys::kDomain)
        if (auto flag = TweakSettingsKeys::typeFlagOf(key); !flag.empty())
            return {flag};
    return {"-string", "-int",   "-float",     "-bool", "-date",
            "-data",   "-array", "-array-add", "-dict", "-dict-add"};
}

// Completion asks the device only what it can answer: nothing is booted by pressing Tab, and a
// device that cannot answer offers nothing.
std::vector<std::string> LineCompletion::listeners() const {
    Words names;
    if (!device_.booted())
        return names;
    auto listeners = device_.send(request::ActivatorList{});
    if (!listeners)
        return names;
    for (const auto& listener : *listeners)
        names.push_back(listener.name);
    return names;
}

// What the device shows, or nothing where it cannot say.
nlohmann::json LineCompletion::stateNow() const {
    auto state = device_.state();
    return state ? state.releaseValue() : nlohmann::json();
}

std::vector<std::string> LineCompletion::rows() const {
    Words names;
    // Indexing a null json creates the missing entries as null instead of throwing, so a state
    // that could not be read ends as null rows and adds no names.
    if (device_.booted())
        addRowNames(stateNow()[DeviceState::kSettings]["rows"], names);
    // Offered even when the device is not booted.
    names.push_back("heart");
    return names;
}

std::vector<std::string> LineCompletion::choices(const std::string& name) const {
    if (!device_.booted())
        return {};
    auto state = stateNow();
    const auto* row = findRow(state[DeviceState::kSettings]["rows"], name);
    if (!row)
        return {};
    if (row->value("cell", "") == "switch")
        return {"on", "off"};
    Words choices;
    for (const auto& choice : row->value("choices", nlohmann::json::array()))
        if (choice.is_string())
            choices.push_back(choice.get<std::string>());
    return choices;
}

std::vector<std::string> LineCompletion::domains() const {
    Words names = device_.profile().apps;
    // Only the parent folder of this path is used, so the domain name given here does not matter.
    auto file = platform::Preferences::pathForDomain("x", kCFPreferencesCurrentUser);
    auto folder = file ? platform::FileLayer::hostPath(*file) : std::nullopt;
    std::error_code error;
    // A folder that cannot be opened gives an empty iteration through error, leaving just the
    // applications. stem drops only the last extension: "com.example.app.plist" gives
    // "com.example.app".
    if (folder)
        for (const auto& entry : std::filesystem::directory_iterator(folder->parent_path(), error))
            if (entry.path().extension() == ".plist")
                addOnce(names, entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The state's keys on the dotted way typed so far: "overlay." offers "overlay.visible" and the
// rest of the overlay's keys.
std::vector<std::string> LineCompletion::stateKeys(const std::string& typed) const {
    Words keys;
    if (!device_.booted())
        return keys;
    // Keeps everything up to the last dot: "overlay.vis" gives "overlay.". Without a dot, rfind
    // gives npos, npos + 1 wraps to 0, and the empty way lists the top level.
    const std::string way = typed.substr(0, typed.rfind('.') + 1);
    nlohmann::json value = stateNow();
    std::size_t at = 0;
    for (std::size_t dot; (dot = way.find('.', at)) != std::string::npos; at = dot + 1) {
        const std::string step = way.substr(at, dot - at);
        // A step that is unknown, or that leads into something other than an object, has no keys
        // to offer.
        if (!value.is_object() || !value.contains(step))
            return keys;
        // Assignment takes its argument by value, so the child is copied before the parent that
        // holds it is replaced.
        value = value[step];
    }
    if (value.is_object())
        for (const auto& [key, entry] : value.items())
            keys.push_back(way + key);
    return keys;
}

// The paths under the device root that continue what is typed, a folder with its '/'.
std::vector<std::string> LineCompletion::devicePaths(const std::string& typed) const {
    // "/var/mo" lists "/var/". With no slash typed the folder is empty and the root is listed
    // instead.
    const std::string folder = typed.substr(0, typed.rfind('/') + 1);
    auto host = platform::FileLayer::hostPath(folder.empty() ? "/" : folder);
    Words paths;
    std::error_code error;
    if (!host)
        return paths;
    for (const auto& entry : std::filesystem::directory_iterator(*host, error)) {
        std::string path = (folder.empty() ? "/" : folder) + entry.path().filename().string();
        // The '/' makes LineEditor treat a folder as a step and leave the word open for the next
        // name. An entry whose type cannot be read counts as a file.
        paths.push_back(entry.is_directory(error) ? path + "/" : path);
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace sim
