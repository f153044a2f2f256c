#include <protocol/DeviceState.h>
#include <runner/Commands.h>

// The pane in Settings, as a user would work it. ROW is a row's key, identifier or label;
// "heart" is the pane's button. What is presented over the pane is answered as the user would
// answer it.
namespace sim {

LineResult<Answer> settingsOpenCommand(CommandContext& context, const Arguments& arguments) {
    auto place =
        TRY(context.device.send(request::SettingsOpen{arguments.optional("URL").value_or("")}));
    return Answer{place, place};
}

LineResult<Answer> settingsRowsCommand(CommandContext& context, const Arguments&) {
    return Answer{TRY(context.device.state())[DeviceState::kSettings]["rows"], {}};
}

LineResult<Answer> settingsSetCommand(CommandContext& context, const Arguments& arguments) {
    TRY(context.device.send(request::SettingsSet{arguments.word("ROW"), arguments.word("VALUE")}));
    return Answer{};
}

LineResult<Answer> settingsTapCommand(CommandContext& context, const Arguments& arguments) {
    TRY(context.device.send(request::SettingsTap{arguments.word("ROW")}));
    return Answer{};
}

LineResult<Answer> settingsHoldCommand(CommandContext& context, const Arguments& arguments) {
    TRY(context.device.send(request::SettingsHold{arguments.word("ROW")}));
    return Answer{};
}

LineResult<Answer> sheetCommand(CommandContext& context, const Arguments&) {
    return Answer{TRY(context.device.state())[DeviceState::kSheet], {}};
}

LineResult<Answer> sheetChooseCommand(CommandContext& context, const Arguments& arguments) {
    TRY(context.device.send(request::SheetAnswer{arguments.word("TITLE")}));
    return Answer{};
}

LineResult<Answer> sheetCancelCommand(CommandContext& context, const Arguments&) {
    TRY(context.device.send(request::SheetAnswer{}));
    return Answer{};
}

} // namespace sim
