#include "ScriptRunner.h"

#include "CommandTable.h"

#include <iostream>

namespace sim {
namespace {

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r");
    auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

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
        int failure = runLine({*text, ++number, sourceName});
        if (failure && !options_.interactive)
            return failure;
    }
    return 0;
}

int ScriptRunner::runLine(const Line& line) {
    auto script = splitScriptLine(line.text);
    try {
        if (!script.error.empty())
            throw ScriptError{script.error};
        if (script.words.empty())
            return 0;
        const std::string& name = script.words.front();
        if (options_.echo && !options_.json && name != "say")
            std::cout << "$ " << line.text << "\n";
        printAnswer(line, name, execute(script));
        if (name == "expect")
            ++expectationsHeld_;
        return 0;
    } catch (const ScriptError& error) {
        printFailure(line, error.message, 2);
        return 2;
    } catch (const DeviceError& error) {
        printFailure(line, error.message, 2);
        return 2;
    } catch (const CommandFailed& failure) {
        printFailure(line, failure.message, 1);
        return 1;
    }
}

Answer ScriptRunner::execute(const ScriptLine& line) {
    const std::string& name = line.words.front();
    const Command* command = findCommand(name);
    if (!command)
        throw ScriptError{"unknown command '" + name + "'; help lists the commands"};
    CommandContext context{device_, line, scriptFolder_};
    try {
        return command->run(context);
    } catch (const UsageError& error) {
        throw ScriptError{"expected: " + usageLine(*command, line.words) +
                          (error.detail.empty() ? "" : " (" + error.detail + ")")};
    }
}

void ScriptRunner::printAnswer(const Line& line, const std::string& name,
                               const Answer& answer) const {
    if (options_.json) {
        nlohmann::json object = {{"line", line.number}};
        if (name == "say")
            object["say"] = answer.value;
        else {
            object["command"] = trimmed(line.text);
            object[name == "state" ? "state" : "answer"] = answer.value;
        }
        std::cout << object.dump() << std::endl;
        return;
    }
    std::string text =
        answer.text.empty() && !answer.value.is_null() ? answer.value.dump(2) : answer.text;
    // Narration stands apart from the answers around it.
    if (name == "say")
        text = "\n" + text;
    if (!text.empty())
        std::cout << text << (text.back() == '\n' ? "" : "\n");
    std::cout.flush();
}

void ScriptRunner::printFailure(const Line& line, const std::string& message, int exitCode) const {
    std::cerr << line.sourceName << ":" << line.number << ": " << message << std::endl;
    if (options_.json)
        std::cout << nlohmann::json{{"line", line.number},
                                    {"command", trimmed(line.text)},
                                    {"error", message},
                                    {"exit", exitCode}}
                         .dump()
                  << std::endl;
}

} // namespace sim
