#include <runner/Commands.h>

#include <protocol/DeviceState.h>

namespace sim {

// The pane in Settings, as a user would work it. ROW is a row's key, identifier or label;
// "heart" is the pane's button.
LineResult<Answer> settingsCommand(CommandContext& context) {
    const auto& words = context.words();
    const std::string& verb = words[1];
    if (verb == "open") {
        auto place = TRY(context.device.send(
            request::SettingsOpen{words.size() == 3 ? words[2] : std::string()}));
        return Answer{place, place};
    }
    if (verb == "rows")
        return Answer{TRY(context.device.state())[DeviceState::kSettings]["rows"], {}};
    if (verb == "set") {
        TRY(context.device.send(request::SettingsSet{words[2], words[3]}));
        return Answer{};
    }
    if (verb == "tap") {
        TRY(context.device.send(request::SettingsTap{words[2]}));
        return Answer{};
    }
    TRY(context.device.send(request::SettingsHold{words[2]}));
    return Answer{};
}

// What is presented over the pane, answered as the user would answer it.
LineResult<Answer> sheetCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words.size() == 1)
        return Answer{TRY(context.device.state())[DeviceState::kSheet], {}};
    if (words[1] == "choose") {
        TRY(context.device.send(request::SheetAnswer{words[2]}));
        return Answer{};
    }
    TRY(context.device.send(request::SheetAnswer{}));
    return Answer{};
}

} // namespace sim
