#include "ScriptRunner.h"

#include "CommandTable.h"

#include <iostream>

namespace sim {

ScriptRunner::ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder,
                           Options options)
    : device_(device), scriptFolder_(std::move(scriptFolder)), options_(options) {}

int ScriptRunner::run(std::istream& input, const std::string& sourceName) {
    std::string text;
    for (int number = 1; std::getline(input, text); ++number) {
        auto line = splitScriptLine(text);
        try {
            if (!line.error.empty())
                throw ScriptError{line.error};
            if (line.words.empty())
                continue;
            bool narration = line.words.front() == "say";
            if (options_.echo && !narration)
                std::cout << "$ " << text << "\n";
            print(execute(line), narration);
        } catch (const ScriptError& error) {
            std::cerr << sourceName << ":" << number << ": " << error.message << "\n";
            return 2;
        } catch (const DeviceError& error) {
            std::cerr << sourceName << ":" << number << ": " << error.message << "\n";
            return 2;
        } catch (const CommandFailed& failure) {
            std::cerr << sourceName << ":" << number << ": " << failure.message << "\n";
            return 1;
        }
    }
    return 0;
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

void ScriptRunner::print(const Answer& answer, bool narration) const {
    std::string text =
        answer.text.empty() && !answer.value.is_null() ? answer.value.dump(2) : answer.text;
    if (narration)
        text = "\n" + text;
    if (!text.empty())
        std::cout << text << (text.back() == '\n' ? "" : "\n");
    std::cout.flush();
}

} // namespace sim
