#pragma once

#include "Command.h"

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

// A usage error, naming the word that is wrong where one is, unless the words fit one of the
// command's forms.
void checkWords(const Command& command, const Words& words);

// Every command's name, in the table's order.
std::vector<std::string> commandNames();
// The error for a command that is not in the table, with the nearest names.
std::string unknownCommand(const std::string& name);

// Every command with its forms and what it does, wrapped to 100 columns.
std::string commandsHelp();
std::string commandHelp(const Command& command);

// Text wrapped to 100 columns, each line indented.
std::string wrapText(const std::string& text, std::size_t indent);

} // namespace sim
