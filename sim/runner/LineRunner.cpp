/*
 * Takes one line of a script to its outcome. A line arrives as text or already split, its guard
 * decides whether this device runs it at all, the command table gives the command, and execute
 * picks the form, binds the words to it and calls the handler. Problems come back as outcomes or
 * errors, and nothing is printed.
 */
#include <runner/LineRunner.h>

#include <profile/LineGuard.h>
#include <runner/CommandTable.h>

namespace sim {

LineRunner::LineRunner(SimulatedDevice& device, std::filesystem::path scriptFolder)
    : device_(device), scriptFolder_(std::move(scriptFolder)) {}

std::string LineRunner::commandName(const ScriptLine& line) {
    return line.words.empty() ? "" : LineGuard::split(line.words.front()).name;
}

LineOutcome LineRunner::run(const std::string& text) {
    auto line = splitScriptLine(text);
    if (!line)
        return LineOutcome::badLine(line.error());
    return run(*line);
}

LineOutcome LineRunner::run(const ScriptLine& line) {
    if (line.words.empty())
        return {};
    // The guard is read before the command is looked up, so a line the guard shuts out is skipped
    // even when its command is unknown.
    auto skips = guardSkips(line.words.front());
    if (!skips)
        return LineOutcome::badLine(skips.error());
    if (*skips)
        return LineOutcome::skipped();
    const auto name = commandName(line);
    const Command* command = findCommand(name);
    if (!command)
        return LineOutcome::badLine(unknownCommand(name));
    return LineOutcome::of(execute(*command, line));
}

// A guard of a line's command names releases and idioms; one that does not read fails the line.
LineResult<bool> LineRunner::guardSkips(const std::string& word) const {
    auto split = LineGuard::split(word);
    if (!split.guard)
        return false;
    auto guard = LineGuard::parse(*split.guard);
    if (!guard)
        return LineError::script(guard.error());
    const auto& profile = device_.profile();
    return !guard->admits(Release::ofProfile(profile), platform::idiomName(profile.idiom));
}

// A usage error is turned into the forms of the command it came from, which only the runner
// knows.
LineResult<Answer> LineRunner::execute(const Command& command, const ScriptLine& line) {
    CommandContext context{device_, line, scriptFolder_};
    // The lambda gives TRY somewhere to return to: a failure in choosing the form, binding or
    // handling lands in answer, where its kind can still be checked.
    auto answer = [&]() -> LineResult<Answer> {
        const CommandForm* form = TRY(formFor(command, line.words));
        return form->handler()(context, TRY(form->bind(line, command.numbers)));
    }();
    if (answer || answer.kind() != ErrorKind::Usage)
        return answer;
    const auto& detail = answer.error();
    return LineError::script("expected: " + usageLine(command, line.words) +
                             (detail.empty() ? "" : " (" + detail + ")"));
}

} // namespace sim
