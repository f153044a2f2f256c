#pragma once

#include <runner/Command.h>

#include <string>
#include <vector>

namespace sim {

// Every command halvio takes, in the order help lists them. Adding a command is one entry here
// and its function.
const std::vector<Command>& commandTable();
const Command* findCommand(const std::string& name);

// The usage a usage error names: the forms of the command whose verb the words give, or every
// form when they give none of them.
std::string usageLine(const Command& command, const Words& words);

// The form the words are written in: of those they fit, the one that writes most of them as it
// stands ("front none" rather than "front BUNDLEID"). A usage error, naming the word that is
// wrong where one is, when they fit none of the command's forms.
LineResult<const CommandForm*> formFor(const Command& command, const Words& words);

// Every command's name, in the table's order.
std::vector<std::string> commandNames();
// The error for a command that is not in the table, with the nearest names.
std::string unknownCommand(const std::string& name);

// The commands in groups of what they drive, as help lists them: every command of the table in
// one group, those that no group names in the last.
struct CommandGroup {
    std::string title;
    std::vector<std::string> names;
};
std::vector<CommandGroup> commandGroups();

// The commands by group, a line a group (more where a group's names need them), within 100
// columns.
std::string commandsHelp();
// One command's forms and what it does, wrapped to 100 columns.
std::string commandHelp(const Command& command);

// Text wrapped to 100 columns, each line indented.
std::string wrapText(const std::string& text, std::size_t indent);

} // namespace sim
