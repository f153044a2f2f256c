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

// A usage failure is turned into the forms of the command it came from, which only the runner
// knows.
LineOutcome LineRunner::run(const ScriptLine& line) {
    if (line.words.empty())
        return {};
    bool skipped = false;
    const Command* command = nullptr;
    auto outcome = LineOutcome::of([&]() -> Answer {
        skipped = guardSkips(line.words.front());
        return skipped ? Answer{} : execute(commandName(line), line, command);
    });
    if (skipped)
        return LineOutcome::skipped();
    if (outcome.answered() || outcome.failure().kind() != ScriptFailure::Kind::usage || !command)
        return outcome;
    const auto& detail = outcome.failure().message();
    return LineOutcome::badLine("expected: " + usageLine(*command, line.words) +
                                (detail.empty() ? "" : " (" + detail + ")"));
}

bool LineRunner::guardSkips(const std::string& word) const {
    auto split = LineGuard::split(word);
    if (!split.guard)
        return false;
    auto guard = LineGuard::parse(*split.guard);
    if (!guard)
        throw ScriptFailure::script(guard.error());
    const auto& profile = device_.profile();
    return !guard->admits(Release::ofProfile(profile), platform::idiomName(profile.idiom));
}

Answer LineRunner::execute(const std::string& name, const ScriptLine& line,
                           const Command*& command) {
    command = findCommand(name);
    if (!command)
        throw ScriptFailure::script(unknownCommand(name));
    CommandContext context{device_, line, scriptFolder_};
    checkWords(*command, line.words);
    return command->run(context);
}

} // namespace sim
