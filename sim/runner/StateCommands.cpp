
#include <protocol/DeviceState.h>
#include <runner/CommandTable.h>

#include <runner/Commands.h>
#include <script/Expectation.h>
#include <script/StateDifference.h>
#include <support/JSONText.h>

#include <Device/FileLayer.h>
#include <Device/SystemLog.h>

namespace sim {

LineResult<Answer> stateCommand(CommandContext& context, const Arguments& arguments) {
    auto state = TRY(context.device.state());
    auto path = arguments.optional("PATH");
    if (!path)
        return Answer{state, {}};
    return Answer{TRY(lookUpStatePath(state, *path)), {}};
}

LineResult<Answer> expectCommand(CommandContext& context, const Arguments& arguments) {
    // The value is JSON as written, quotes kept, or else the words as plain text.
    std::string value = arguments.text("VALUE");
    if (nlohmann::json::parse(value, nullptr, false).is_discarded()) {
        const auto words = arguments.words("VALUE");
        value.clear();
        for (std::size_t i = 0; i < words.size(); ++i)
            value += (i > 0 ? " " : "") + words[i];
    }
    auto state = TRY(context.device.state());
    auto result = TRY(checkExpectation(state, arguments.word("PATH"), arguments.word("OP"), value));
    if (!result.holds && !result.difference.is_null())
        return LineError::failed(context.line.raw + ": " + differenceCount(result.difference),
                                 result.actual, result.difference);
    if (!result.holds)
        return LineError::failed(context.line.raw + ": the state has " + jsonText(result.actual),
                                 result.actual);
    return Answer{"ok", "ok"};
}

LineResult<Answer> traceCommand(CommandContext& context, const Arguments&) {
    auto state = TRY(context.device.state());
    // Before boot there is no SpringBoard, and so no levels.
    const auto levels = state.value(DeviceState::kLevels, nlohmann::json::array());
    const auto times = state.value(DeviceState::kLevelTimes, nlohmann::json::array());
    std::string csv = "t,level\n";
    for (std::size_t i = 0; i < levels.size() && i < times.size(); ++i)
        csv += jsonText(times[i]) + "," +
               (levels[i].is_string() ? levels[i].get<std::string>() : jsonText(levels[i])) + "\n";
    return Answer{csv, csv};
}

// The device's system log as it stands: the console of every process and what the device itself
// had to say, one line each.
LineResult<Answer> logCommand(CommandContext&, const Arguments&) {
    constexpr std::size_t kLargestShown = std::size_t{64} << 20;
    const std::string path(platform::SystemLog::path);
    auto text = platform::FileLayer::readFileWithReason(path, kLargestShown);
    if (!text && platform::FileLayer::fileExists(path))
        return LineError::script("cannot show the log " + path + " (" + text.error() +
                                 "); it is at " +
                                 platform::FileLayer::hostPath(path).value_or("").string());
    nlohmann::json lines = nlohmann::json::array();
    std::string shown = text ? *text : "";
    for (std::size_t at = 0; at < shown.size();) {
        const std::size_t end = std::min(shown.find('\n', at), shown.size());
        // What a library printed need not be UTF-8; JSON holds it with replacement characters.
        lines.push_back(nlohmann::json::parse(jsonText(shown.substr(at, end - at))));
        at = end + 1;
    }
    if (shown.ends_with('\n'))
        shown.pop_back();
    return Answer{lines, shown};
}

// Narration is printed as written, quotes and all.
LineResult<Answer> sayCommand(CommandContext&, const Arguments& arguments) {
    auto text = arguments.text("TEXT");
    return Answer{text, text};
}

LineResult<Answer> helpCommand(CommandContext&, const Arguments& arguments) {
    auto name = arguments.optional("COMMAND");
    if (!name)
        return Answer{{}, commandsHelp() + "help COMMAND: one command's forms and what it does\n"};
    const Command* command = findCommand(*name);
    if (!command)
        return LineError::script(unknownCommand(*name));
    return Answer{{}, commandHelp(*command)};
}

} // namespace sim
