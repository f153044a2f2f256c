#include "ScriptRunner.h"

namespace sim {

// `settings open [URL] | rows | set ROW VALUE | tap ROW | hold ROW`: the pane in Settings, as
// a user would work it. ROW is a row's key, identifier or label; "heart" is the pane's button.
std::string ScriptRunner::settingsCommand(const Words& words) {
    const std::string usage = "settings open [URL] | settings rows | settings set ROW VALUE | "
                              "settings tap ROW | settings hold ROW";
    if (words.size() < 2)
        throw ScriptError{"expected: " + usage};
    const std::string& verb = words[1];
    if (verb == "open" && words.size() <= 3) {
        nlohmann::json request = {{"cmd", "settings.open"}};
        if (words.size() == 3)
            request["url"] = words[2];
        return device_.send("Settings", request).get<std::string>();
    }
    if (verb == "rows" && words.size() == 2)
        return device_.state()["settings"]["rows"].dump(2);
    if (verb == "set" && words.size() == 4) {
        device_.send("Settings", {{"cmd", "settings.set"}, {"row", words[2]}, {"value", words[3]}});
        return {};
    }
    if ((verb == "tap" || verb == "hold") && words.size() == 3) {
        device_.send("Settings", {{"cmd", "settings." + verb}, {"row", words[2]}});
        return {};
    }
    throw ScriptError{"expected: " + usage};
}

// `sheet | sheet choose TITLE | sheet cancel`: what is presented over the pane, answered as
// the user would answer it.
std::string ScriptRunner::sheetCommand(const Words& words) {
    if (words.size() == 1)
        return device_.state()["sheet"].dump(2);
    if (words.size() == 3 && words[1] == "choose") {
        device_.send("Settings", {{"cmd", "sheet.answer"}, {"choice", words[2]}});
        return {};
    }
    if (words.size() == 2 && words[1] == "cancel") {
        device_.send("Settings", {{"cmd", "sheet.answer"}});
        return {};
    }
    throw ScriptError{"expected: sheet | sheet choose TITLE | sheet cancel"};
}

} // namespace sim
