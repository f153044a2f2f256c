/*
 * Builds the text of halvio's manual page in roff. page puts the sections in order; the helpers
 * above it each return one section or a piece of one, reading options, usages and examples through
 * CommandLine and the script commands from commandTable. Text from those sources goes through roff
 * exactly once before markup is added around it, since a second pass would escape the escapes.
 * Each piece ends with a newline, because roff recognises a request only at the start of a line.
 */
#include <halvio/ManPage.h>

#include <runner/CommandLine.h>
#include <runner/CommandTable.h>
#include <support/Text.h>

#include <CLI/CLI.hpp>

namespace sim {
namespace {

// Text as roff takes it: backslashes and hyphens escaped, and no line starting with a request's
// dot or quote.
std::string roff(const std::string& text) {
    // Works character by character so that the backslashes it adds are not escaped again: "a-b"
    // becomes "a\-b". An unescaped hyphen could be set as a typographic one, which no longer works
    // when an option is copied from the page. The "\&" put before a leading dot or quote has no
    // width and only keeps the text from being read as a request.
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
    return join(words(text), " ");
}

// Serves both halvio itself and its subcommands. CLI11 keeps names without their dashes, so they
// are put back here, short names first.
std::string options(const CLI::App& command) {
    std::string text;
    for (const auto* option : CommandLine::options(command)) {
        std::string names;
        for (const auto& name : option->get_snames())
            names += (names.empty() ? "" : ", ") + roff("-" + name);
        for (const auto& name : option->get_lnames())
            names += (names.empty() ? "" : ", ") + roff("--" + name);
        // Options without a value name, such as flags, get no italic part. An option -o, --output
        // taking FILE ends as "\-o, \-\-output \fIFILE\fR".
        if (!CommandLine::valueName(option).empty())
            names += " \\fI" + roff(CommandLine::valueName(option)) + "\\fR";
        text += ".TP\n\\fB" + names + "\\fR\n" + roff(option->get_description()) + "\n";
    }
    return text;
}

// A usage's words as roff fills them: an option in brackets is never broken between its name
// and its value, nor a word at its hyphens.
std::string unbroken(const std::string& usage) {
    std::string text;
    int depth = 0;
    for (char c : roff(flattened(usage))) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        text += c == ' ' && depth > 0 ? std::string("\\ ") : std::string(1, c);
    }
    return text;
}

// A line for halvio's own options, then one a subcommand, each with a hanging indent.
std::string synopsis(const CLI::App& app) {
    // Turns off hyphenation, justification and the gaps between paragraphs. The requests at the
    // end of the section turn them back on, so the later sections are not affected.
    std::string text = ".SH SYNOPSIS\n.nh\n.ad l\n.PD 0\n";
    // Relies on the usage starting with "usage: " and then the app's name; both are cut by length,
    // and the name is written again in bold.
    const std::string own = CommandLine::usage(app).substr(std::string("usage: ").size());
    text += ".HP 7\n\\fBhalvio\\fR " + unbroken(own.substr(app.get_name().size())) + "\n";
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        const std::string name = "halvio " + subcommand->get_name();
        // The same cut for a subcommand: "halvio man" is 10 characters, so what follows them is
        // kept as the arguments.
        text += ".HP 7\n\\fB" + roff(name) + "\\fR " +
                unbroken(CommandLine::usageOf(*subcommand, "halvio ").substr(name.size())) + "\n";
    }
    return text + ".PD\n.ad\n.hy\n";
}

std::string subcommands(const CLI::App& app) {
    std::string text = ".SH SUBCOMMANDS\n";
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        // The usage is flattened because a heading has to stay on one line.
        text += ".SS " + roff(flattened(CommandLine::usageOf(*subcommand, "halvio "))) + "\n" +
                roff(subcommand->get_description()) + "\n";
        // The first argument of get_name asks for the positional name, which has no dashes.
        for (const auto* positional : CommandLine::positionals(*subcommand))
            text += ".TP\n\\fI" + roff(positional->get_name(true, false)) + "\\fR\n" +
                    roff(positional->get_description()) + "\n";
        text += options(*subcommand);
    }
    return text;
}

// Every subcommand's examples, each command line in bold with what it does below it.
std::string examples(const CLI::App& app) {
    std::string text = ".SH EXAMPLES\n";
    for (const auto* subcommand : CommandLine::subcommands(app))
        for (const auto& example : CommandLine::examples(*subcommand))
            text += ".TP\n\\fB" + roff(example.command) + "\\fR\n" + roff(example.what) + "\n";
    return text;
}

std::string commands() {
    std::string text = ".SH COMMANDS\nA script holds one command a line; # starts a comment. Words "
                       "in double quotes keep their spaces.\n";
    for (const auto& command : commandTable()) {
        text += ".TP\n";
        // Forms of one command share a single entry. With two forms the result is .TP, the first
        // form, .PD 0, .TP, the second form, then .PD and the summary, so the forms stand together
        // without a gap.
        for (std::size_t i = 0; i < command.forms.size(); ++i)
            text += (i ? ".PD 0\n.TP\n" : "") + std::string("\\fB") +
                    roff(command.forms[i].text()) + "\\fR\n";
        text += ".PD\n" + roff(command.summary) + "\n";
    }
    return text;
}

} // namespace

// The date field of .TH is left empty, so the same command line, table and version give the same
// text whenever the page is built.
std::string ManPage::page(const CLI::App& app, const std::string& version) {
    return ".TH HALVIO 1 \"\" \"halvio " + roff(version) +
           "\" \"HalvioPro2\"\n"
           ".SH NAME\n"
           "halvio \\- drive a simulated device on which HalvioPro2 runs\n" +
           synopsis(app) + ".SH DESCRIPTION\n" + roff(app.get_description()) +
           "\n"
           ".SH OPTIONS\n" +
           options(app) + subcommands(app) + commands() + examples(app) +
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
           ".SH FILES\n"
           ".TP\n\\fIlib/halvio/\\fR\n"
           "Beside an installed halvio's \\fIbin/\\fR: the hosts of the device's processes, the "
           "libraries they share with halvio, and the package a device installs by default.\n"
           ".SH SEE ALSO\n"
           "docs/HALVIO.md in the project's sources.\n";
}

} // namespace sim
