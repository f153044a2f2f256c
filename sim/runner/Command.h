#pragma once

#include <device/SimulatedDevice.h>
#include <runner/CommandForm.h>
#include <script/LineError.h>
#include <script/NumberWord.h>
#include <script/ScriptLine.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

using Words = std::vector<std::string>;

// What a command is given: the device it drives, its line as written and split, and the folder
// that host files named relative to the script are found in.
struct CommandContext {
    SimulatedDevice& device;
    const ScriptLine& line;
    std::filesystem::path scriptFolder;

    const Words& words() const { return line.words; }
};

// A command's answer: a JSON value (null for none) and, where people read it better another
// way, the text printed in place of the value; and what the person should know of a command
// that did what it was told, though it was most likely not what was meant.
struct Answer {
    nlohmann::json value;
    std::string text;
    std::string warning = {};
};

// One entry of the command table, which feeds the dispatch, `help`, every usage error, the
// suggestions, completion and the manual. The forms are the one statement of the words a line
// takes: a line that fits none of them never reaches the command's function.
struct Command {
    std::string name;
    std::vector<CommandForm> forms; // every way of writing the command, as help shows it
    std::string summary;
    LineResult<Answer> (*run)(CommandContext& context);
};

// A command's argument that must be a number of the rule: a word that is no such number is a
// usage error.
inline LineResult<double> numberArgument(const std::string& text, const NumberRule& rule = {}) {
    auto number = parseNumberWord(text, rule);
    if (!number)
        return LineError::usage(number.error());
    return *number;
}

} // namespace sim
