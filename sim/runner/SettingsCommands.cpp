#include <runner/Commands.h>

namespace sim {

// The pane in Settings, as a user would work it. ROW is a row's key, identifier or label;
// "heart" is the pane's button.
Answer settingsCommand(CommandContext& context) {
    const auto& words = context.words();
    const std::string& verb = words[1];
    if (verb == "open") {
        auto place = context.device.send(
            request::SettingsOpen{words.size() == 3 ? words[2] : std::string()});
        return {place, place};
    }
    if (verb == "rows")
        return {context.device.state()["settings"]["rows"], {}};
    if (verb == "set") {
        context.device.send(request::SettingsSet{words[2], words[3]});
        return {};
    }
    if (verb == "tap") {
        context.device.send(request::SettingsTap{words[2]});
        return {};
    }
    context.device.send(request::SettingsHold{words[2]});
    return {};
}

// What is presented over the pane, answered as the user would answer it.
Answer sheetCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words.size() == 1)
        return {context.device.state()["sheet"], {}};
    if (words[1] == "choose") {
        context.device.send(request::SheetAnswer{words[2]});
        return {};
    }
    context.device.send(request::SheetAnswer{});
    return {};
}

} // namespace sim
