#pragma once

#include <device/SimulatedDevice.h>
#include <runner/CommandForm.h>
#include <script/LineError.h>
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
// takes: a line that fits none of them never reaches a handler, and the handler of the form it
// fits is given the line's arguments by their names, its numbers read.
struct Command {
    std::string name;
    std::vector<CommandForm> forms; // every way of writing the command, as help shows it
    std::string summary;
    NumberPlaceholders numbers = {}; // the forms' placeholders that are numbers
};

} // namespace sim
