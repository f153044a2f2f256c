#include "Commands.h"

namespace sim {

// The pane in Settings, as a user would work it. ROW is a row's key, identifier or label;
// "heart" is the pane's button.
Answer settingsCommand(CommandContext& context) {
    const auto& words = context.words();
    const std::string& verb = words[1];
    if (verb == "open") {
        nlohmann::json request = {{"cmd", "settings.open"}};
        if (words.size() == 3)
            request["url"] = words[2];
        auto place = context.device.send("Settings", request);
        return {place, place.get<std::string>()};
    }
    if (verb == "rows")
        return {context.device.state()["settings"]["rows"], {}};
    if (verb == "set") {
        context.device.send("Settings",
                            {{"cmd", "settings.set"}, {"row", words[2]}, {"value", words[3]}});
        return {};
    }
    context.device.send("Settings", {{"cmd", "settings." + verb}, {"row", words[2]}});
    return {};
}

// What is presented over the pane, answered as the user would answer it.
Answer sheetCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words.size() == 1)
        return {context.device.state()["sheet"], {}};
    if (words[1] == "choose") {
        context.device.send("Settings", {{"cmd", "sheet.answer"}, {"choice", words[2]}});
        return {};
    }
    context.device.send("Settings", {{"cmd", "sheet.answer"}});
    return {};
}

} // namespace sim
