#include "Commands.h"

namespace sim {

// The pane in Settings, as a user would work it. ROW is a row's key, identifier or label;
// "heart" is the pane's button.
Answer settingsCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words.size() < 2)
        throw ScriptFailure::usage();
    const std::string& verb = words[1];
    if (verb == "open" && words.size() <= 3) {
        auto place = context.device.send(
            "Settings", request::SettingsOpen{words.size() == 3 ? words[2] : std::string()});
        return {place, place.get<std::string>()};
    }
    if (verb == "rows" && words.size() == 2)
        return {context.device.state()["settings"]["rows"], {}};
    if (verb == "set" && words.size() == 4) {
        context.device.send("Settings", request::SettingsSet{words[2], words[3]});
        return {};
    }
    if (verb == "tap" && words.size() == 3) {
        context.device.send("Settings", request::SettingsTap{words[2]});
        return {};
    }
    if (verb == "hold" && words.size() == 3) {
        context.device.send("Settings", request::SettingsHold{words[2]});
        return {};
    }
    throw ScriptFailure::usage();
}

// What is presented over the pane, answered as the user would answer it.
Answer sheetCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words.size() == 1)
        return {context.device.state()["sheet"], {}};
    if (words.size() == 3 && words[1] == "choose") {
        context.device.send("Settings", request::SheetAnswer{words[2]});
        return {};
    }
    if (words.size() == 2 && words[1] == "cancel") {
        context.device.send("Settings", request::SheetAnswer{});
        return {};
    }
    throw ScriptFailure::usage();
}

} // namespace sim
