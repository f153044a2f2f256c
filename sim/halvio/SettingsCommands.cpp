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
        nlohmann::json request = {{"cmd", "settings.open"}};
        if (words.size() == 3)
            request["url"] = words[2];
        auto place = context.device.send("Settings", request);
        return {place, place.get<std::string>()};
    }
    if (verb == "rows" && words.size() == 2)
        return {context.device.state()["settings"]["rows"], {}};
    if (verb == "set" && words.size() == 4) {
        context.device.send("Settings",
                            {{"cmd", "settings.set"}, {"row", words[2]}, {"value", words[3]}});
        return {};
    }
    if ((verb == "tap" || verb == "hold") && words.size() == 3) {
        context.device.send("Settings", {{"cmd", "settings." + verb}, {"row", words[2]}});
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
        context.device.send("Settings", {{"cmd", "sheet.answer"}, {"choice", words[2]}});
        return {};
    }
    if (words.size() == 2 && words[1] == "cancel") {
        context.device.send("Settings", {{"cmd", "sheet.answer"}});
        return {};
    }
    throw ScriptFailure::usage();
}

} // namespace sim
