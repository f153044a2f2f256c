/*
 * Carries out a script one line at a time: the line is split into words, its guard is weighed
 * against the device, the command is found and run, and the answer or failure is printed and told
 * to the observer. Failures travel as ScriptFailure exceptions until runLine turns them into an
 * exit code, which the loop in run returns or, interactively, drops. The public execute shares the
 * lower steps but prints nothing, tells no observer and counts no expectation.
 */
#include "ScriptRunner.h"

#include "CommandTable.h"
#include "MatrixGuard.h"

#include <JSONText.h>

#include <iostream>

namespace sim {
namespace {

constexpr const char* kGreen = "\x1b[32m";
constexpr const char* kRed = "\x1b[31m";
constexpr const char* kPlain = "\x1b[0m";

} // namespace

ScriptRunner::ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder,
                           Options options)
    : device_(device), scriptFolder_(std::move(scriptFolder)), options_(options) {}

int ScriptRunner::run(std::istream& input, const std::string& sourceName) {
    return run(
        [&input]() -> std::optional<std::string> {
            std::string text;
            if (!std::getline(input, text))
                return std::nullopt;
            return text;
        },
        sourceName);
}

int ScriptRunner::run(const LineSource& nextLine, const std::string& sourceName) {
    int number = 0;
    while (auto text = nextLine()) {
        // Lines without words are counted too, so the number is the line's place in the source.
        int failure = runLine({*text, ++number, sourceName});
        if (failure && !options_.interactive)
            return failure;
    }
    return 0;
}

int ScriptRunner::runLine(const Line& line) {
    auto script = splitScriptLine(line.text);
    const double before = device_.now();
    try {
        if (!script.error.empty())
            throw ScriptFailure::script(script.error);
        // Nothing is echoed, printed or told to the observer for a line without words.
        if (script.words.empty())
            return 0;
        const std::string name = MatrixGuard::split(script.words.front()).name;
        if (options_.echo && !options_.json && name != "say")
            std::cout << "$ " << line.text << "\n";
        // Weighed before the command is looked up, so a line meant for other devices is skipped
        // even if its command is unknown. The echo is already out by now, a skipped say prints
        // nothing more, and a skipped expect does not count as held.
        if (guardSkips(script.words.front())) {
            const Answer skipped{"skipped", "skipped"};
            if (name != "say")
                printAnswer(line, name, skipped);
            tell(line, before, &skipped, nullptr);
            return 0;
        }
        const Answer answer = execute(name, script);
        printAnswer(line, name, answer);
        // Reached only if execute did not throw, which for an expect means that it held.
        if (name == "expect")
            ++expectationsHeld_;
        tell(line, before, &answer, nullptr);
        return 0;
    } catch (const ScriptFailure& failure) {
        printFailure(line, failure);
        tell(line, before, nullptr, &failure);
        return failure.exitCode();
    }
}

void ScriptRunner::tell(const Line& line, double before, const Answer* answer,
                        const ScriptFailure* failure) const {
    // One of answer and failure is set and the other null. Both point at objects that live in
    // runLine, so an observer must not keep the pointers.
    if (options_.observer)
        options_.observer->lineDone(
            {line.number, line.text, before, device_.now(), answer, failure});
}

bool ScriptRunner::guardSkips(const std::string& word) const {
    auto split = MatrixGuard::split(word);
    if (!split.guard)
        return false;
    // A guard that cannot be parsed fails the line as a script error; it does not skip it.
    auto guard = MatrixGuard::parse(*split.guard);
    if (!guard)
        throw ScriptFailure::script(guard.error());
    // Idiom 1 counts as pad, every other as phone.
    const auto& profile = device_.profile();
    return !guard->admits(MatrixRelease::ofProfile(profile), profile.idiom == 1 ? "pad" : "phone");
}

Answer ScriptRunner::execute(const ScriptLine& line) {
    const std::string name = MatrixGuard::split(line.words.front()).name;
    if (guardSkips(line.words.front()))
        return {"skipped", "skipped"};
    return execute(name, line);
}

Answer ScriptRunner::execute(const std::string& name, const ScriptLine& line) {
    const Command* command = findCommand(name);
    if (!command)
        throw ScriptFailure::script(unknownCommand(name));
    CommandContext context{device_, line, scriptFolder_};
    try {
        checkWords(*command, line.words);
        return command->run(context);
    } catch (const ScriptFailure& failure) {
        // Only a usage failure is reworded, into one that names the command's forms with the first
        // message in brackets. Others, such as an expectation that does not hold, pass through
        // with their own kind and exit code.
        if (failure.kind() != ScriptFailure::Kind::usage)
            throw;
        throw ScriptFailure::script(
            "expected: " + usageLine(*command, line.words) +
            (failure.message().empty() ? "" : " (" + failure.message() + ")"));
    }
}

void ScriptRunner::printAnswer(const Line& line, const std::string& name,
                               const Answer& answer) const {
    if (options_.json) {
        nlohmann::json object = {{"line", line.number}};
        if (!options_.script.empty())
            object["script"] = options_.script;
        if (name == "say")
            object["say"] = answer.value;
        else {
            object["command"] = trimmed(line.text);
            object[name == "state" ? "state" : "answer"] = answer.value;
        }
        std::cout << jsonText(object) << std::endl;
        return;
    }
    // A value without a text is shown as indented JSON; an answer with neither prints nothing.
    std::string text =
        answer.text.empty() && !answer.value.is_null() ? jsonText(answer.value, 2) : answer.text;
    // Narration stands apart from the answers around it.
    if (name == "say")
        text = "\n" + text;
    // Compared after the say prefix is added, so narration that reads ok stays uncoloured.
    if (options_.colour && text == "ok")
        text = std::string(kGreen) + text + kPlain;
    if (!text.empty())
        std::cout << text << (text.back() == '\n' ? "" : "\n");
    std::cout.flush();
}

void ScriptRunner::printFailure(const Line& line, const ScriptFailure& failure) const {
    std::cerr << (options_.colour ? kRed : "") << line.sourceName << ":" << line.number << ": "
              << failure.message() << (options_.colour ? kPlain : "") << std::endl;
    // The message has gone to stderr in either mode. With json the failure is also an object on
    // stdout, so that a reader of that stream alone learns where the script stopped.
    if (!options_.json)
        return;
    nlohmann::json object = {{"line", line.number},
                             {"command", trimmed(line.text)},
                             {"error", failure.message()},
                             {"exit", failure.exitCode()},
                             {"kind", failure.kindName()}};
    if (!options_.script.empty())
        object["script"] = options_.script;
    if (failure.held())
        object["held"] = *failure.held();
    // A line that fails once a process has died most likely fails because it died.
    if (!device_.endings().empty())
        object["died"] = device_.endings();
    std::cout << jsonText(object) << std::endl;
}

} // namespace sim
