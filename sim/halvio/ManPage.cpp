#include "ManPage.h"

#include "CommandLine.h"
#include "CommandTable.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace sim {
namespace {

// Text as roff takes it: backslashes and hyphens escaped, and no line starting with a request's
// dot or quote.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else if (c == '\n')
            out += "\n.br\n";
        else
            out += c;
    }
    return out.starts_with(".") || out.starts_with("'") ? "\\&" + out : out;
}

// The usage on one line, for roff to fill.
std::string flattened(const std::string& text) {
    std::istringstream words(text);
    std::string out;
    for (std::string word; words >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string options(const CLI::App& command) {
    std::string text;
    for (const auto* option : command.get_options()) {
        if (option->get_positional())
            continue;
        std::string names;
        for (const auto& name : option->get_snames())
            names += (names.empty() ? "" : ", ") + roff("-" + name);
        for (const auto& name : option->get_lnames())
            names += (names.empty() ? "" : ", ") + roff("--" + name);
        if (!CommandLine::valueName(option).empty())
            names += " \\fI" + roff(CommandLine::valueName(option)) + "\\fR";
        text += ".TP\n\\fB" + names + "\\fR\n" + roff(option->get_description()) + "\n";
    }
    return text;
}

std::string subcommands(const CLI::App& app) {
    std::string text = ".SH SUBCOMMANDS\n";
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        text += ".SS " + roff(flattened(CommandLine::usageOf(*subcommand, "halvio "))) + "\n" +
                roff(subcommand->get_description()) + "\n" + options(*subcommand);
    }
    return text;
}

std::string commands() {
    std::string text = ".SH COMMANDS\nA script holds one command a line; # starts a comment. Words "
                       "in double quotes keep their spaces.\n";
    for (const auto& command : commandTable()) {
        text += ".TP\n";
        for (std::size_t i = 0; i < command.forms.size(); ++i)
            text += (i ? ".PD 0\n.TP\n" : "") + std::string("\\fB") +
                    roff(command.forms[i].text()) + "\\fR\n";
        text += ".PD\n" + roff(command.summary) + "\n";
    }
    return text;
}

} // namespace

std::string ManPage::page(const CLI::App& app, const std::string& version) {
    return ".TH HALVIO 1 \"\" \"halvio " + roff(version) +
           "\" \"HalvioPro2\"\n"
           ".SH NAME\n"
           "halvio \\- drive a simulated device on which HalvioPro2 runs\n"
           ".SH SYNOPSIS\n" +
           roff(flattened(CommandLine::usage(app).substr(std::string("usage: ").size()))) +
           "\n"
           ".SH DESCRIPTION\n" +
           roff(app.get_description()) +
           "\n"
           ".SH OPTIONS\n" +
           options(app) + subcommands(app) + commands() +
           ".SH ENVIRONMENT\n"
           ".TP\n\\fBNO_COLOR\\fR\n"
           "When set, the interactive mode shows answers and failures without colour.\n"
           ".TP\n\\fBXDG_STATE_HOME\\fR\n"
           "The interactive mode keeps its history in $XDG_STATE_HOME/halvio/history "
           "(~/.local/state/halvio/history when unset).\n"
           ".SH EXIT STATUS\n"
           "0 when every line was answered; 1 when a command's answer is a failure, such as an "
           "expectation that does not hold; 2 for a bad line, a bad argument or a device "
           "fault.\n"
           ".SH SEE ALSO\n"
           "docs/HALVIO.md in the project's sources.\n";
}

} // namespace sim
