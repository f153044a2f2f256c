#include "ShellCompletion.h"

#include "CommandLine.h"
#include "CommandTable.h"
#include "DeviceSettings.h"

#include <CLI/CLI.hpp>

namespace sim {
namespace {

// What a value named so completes to.
enum class Values { none, paths, commands, deviceKeys, shells };

Values valuesOf(const std::string& typeOrName) {
    if (typeOrName == "FILE" || typeOrName == "DIR" || typeOrName == "SCRIPT")
        return Values::paths;
    if (typeOrName == "COMMAND")
        return Values::commands;
    if (typeOrName == "KEY=VALUE")
        return Values::deviceKeys;
    if (typeOrName == "SHELL")
        return Values::shells;
    return Values::none;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

std::vector<std::string> wordsFor(Values values, const CLI::App& app) {
    switch (values) {
    case Values::commands: {
        auto names = commandNames();
        for (const auto* subcommand : CommandLine::subcommands(app))
            if (!findCommand(subcommand->get_name()))
                names.push_back(subcommand->get_name());
        return names;
    }
    case Values::deviceKeys: {
        auto keys = deviceSettingKeys();
        for (auto& key : keys)
            key += "=";
        return keys;
    }
    case Values::shells:
        return {"bash", "zsh", "fish"};
    case Values::paths:
    case Values::none:
        break;
    }
    return {};
}

// The subcommands as a shell pattern's alternatives: run|matrix|...
std::string subcommandPattern(const CLI::App& app) {
    std::string names;
    for (const auto* subcommand : CommandLine::subcommands(app))
        names += (names.empty() ? "" : "|") + subcommand->get_name();
    return names;
}

// The positional's values, for a subcommand that takes one.
Values positionalValues(const CLI::App& subcommand) {
    for (const auto* option : subcommand.get_options())
        if (option->get_positional())
            return valuesOf(option->get_name(true, false));
    return Values::none;
}

// Single quotes for the shells, with a single quote inside written as the shells take it.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string bashCase(const CLI::App& app, const CLI::App& command, const std::string& label) {
    std::string words = joined(CommandLine::optionNames(command));
    const auto values = positionalValues(command);
    if (&command == &app) {
        for (const auto* subcommand : CommandLine::subcommands(app))
            words += " " + subcommand->get_name();
    } else
        words += " " + joined(wordsFor(values, app));
    std::string text =
        "        " + label + ") COMPREPLY=($(compgen -W " + shellQuoted(words) + " -- \"$cur\"))";
    if (values == Values::paths)
        text += "\n            COMPREPLY+=($(compgen -f -- \"$cur\"))";
    return text + " ;;\n";
}

std::string bash(const CLI::App& app) {
    std::string fileOptions, keyOptions;
    auto noteOptions = [&](const CLI::App& command) {
        for (const auto* option : command.get_options()) {
            if (option->get_positional())
                continue;
            const auto values = valuesOf(CommandLine::valueName(option));
            for (const auto& name : option->get_lnames()) {
                auto& into = values == Values::paths ? fileOptions : keyOptions;
                const std::string word = "--" + name;
                if ((values == Values::paths || values == Values::deviceKeys) &&
                    ("|" + into + "|").find("|" + word + "|") == std::string::npos)
                    into += (into.empty() ? "" : "|") + word;
            }
        }
    };
    noteOptions(app);
    std::string cases;
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        noteOptions(*subcommand);
        cases += bashCase(app, *subcommand, subcommand->get_name());
    }
    cases += bashCase(app, app, "*");
    return "# halvio's completion for bash: source it, or install it as\n"
           "# /usr/share/bash-completion/completions/halvio. Made by halvio completion bash.\n"
           "_halvio() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} sub= i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "        " +
           subcommandPattern(app) +
           ") sub=${COMP_WORDS[i]}; break ;;\n"
           "        esac\n"
           "    done\n"
           "    case $prev in\n"
           "        " +
           fileOptions +
           ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
           "        " +
           keyOptions + ") COMPREPLY=($(compgen -W " +
           shellQuoted(joined(wordsFor(Values::deviceKeys, app))) +
           " -- \"$cur\")); return ;;\n"
           "    esac\n"
           "    case $sub in\n" +
           cases +
           "    esac\n"
           "}\n"
           "complete -o filenames -o nosort -F _halvio halvio\n";
}

std::string zshOptions(const CLI::App& command) {
    std::string text;
    for (const auto* option : command.get_options()) {
        if (option->get_positional())
            continue;
        std::string description = option->get_description();
        for (char& c : description)
            if (c == '[' || c == ']' || c == ':' || c == '\'')
                c = ' ';
        const auto values = valuesOf(CommandLine::valueName(option));
        for (const auto& name : option->get_lnames()) {
            if (name == "help" || name == "version")
                continue;
            std::string spec = "--" + name + "[" + description + "]";
            if (!CommandLine::valueName(option).empty())
                spec += ":" + CommandLine::valueName(option) + ":" +
                        (values == Values::paths ? "_files"
                         : values == Values::deviceKeys
                             ? "(" + joined(wordsFor(Values::deviceKeys, command)) + ")"
                             : " ");
            text += " " + shellQuoted(spec);
        }
    }
    return text;
}

std::string zsh(const CLI::App& app) {
    std::string described, cases;
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        std::string description = subcommand->get_description();
        for (char& c : description)
            if (c == ':' || c == '\'')
                c = ' ';
        described += " " + shellQuoted(subcommand->get_name() + ":" + description);
        const auto values = positionalValues(*subcommand);
        std::string positional = values == Values::paths ? " '*:file:_files'"
                                 : values == Values::none
                                     ? ""
                                     : " " + shellQuoted("*:" + subcommand->get_name() + ":(" +
                                                         joined(wordsFor(values, app)) + ")");
        cases += "        " + subcommand->get_name() + ") _arguments" + zshOptions(*subcommand) +
                 positional + " ;;\n";
    }
    return "#compdef halvio\n"
           "# halvio's completion for zsh: put it in a folder of $fpath as _halvio. Made by\n"
           "# halvio completion zsh.\n"
           "_halvio() {\n"
           "    local -a subcommands\n"
           "    subcommands=(" +
           described.substr(1) +
           ")\n"
           "    local sub=${words[(r)(" +
           subcommandPattern(app) +
           ")]}\n"
           "    case $sub in\n" +
           cases + "        *) _arguments" + zshOptions(app) +
           " '1:subcommand:{_describe subcommand subcommands}' ;;\n"
           "    esac\n"
           "}\n"
           "_halvio \"$@\"\n";
}

std::string fishOptions(const CLI::App& command, const std::string& condition) {
    std::string text;
    for (const auto* option : command.get_options()) {
        if (option->get_positional())
            continue;
        const auto values = valuesOf(CommandLine::valueName(option));
        for (const auto& name : option->get_lnames()) {
            if (name == "help" || name == "version")
                continue;
            text += "complete -c halvio -n " + shellQuoted(condition) + " -l " + name;
            if (values == Values::paths)
                text += " -r -F";
            else if (values == Values::deviceKeys)
                text += " -x -a " + shellQuoted(joined(wordsFor(values, command)));
            else if (!CommandLine::valueName(option).empty())
                text += " -x";
            text += " -d " + shellQuoted(option->get_description()) + "\n";
        }
    }
    return text;
}

std::string fish(const CLI::App& app) {
    std::string text = "# halvio's completion for fish: put it in ~/.config/fish/completions/ as\n"
                       "# halvio.fish. Made by halvio completion fish.\n"
                       "complete -c halvio -f\n" +
                       fishOptions(app, "__fish_use_subcommand");
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        const std::string name = subcommand->get_name();
        const std::string seen = "__fish_seen_subcommand_from " + name;
        text += "complete -c halvio -n __fish_use_subcommand -a " + name + " -d " +
                shellQuoted(subcommand->get_description()) + "\n" + fishOptions(*subcommand, seen);
        const auto values = positionalValues(*subcommand);
        if (values == Values::paths)
            text += "complete -c halvio -n " + shellQuoted(seen) + " -F\n";
        else if (values != Values::none)
            text += "complete -c halvio -n " + shellQuoted(seen) + " -a " +
                    shellQuoted(joined(wordsFor(values, app))) + "\n";
    }
    return text;
}

} // namespace

std::string ShellCompletion::script(const CLI::App& app, const std::string& shell) {
    if (shell == "bash")
        return bash(app);
    if (shell == "zsh")
        return zsh(app);
    if (shell == "fish")
        return fish(app);
    return {};
}

} // namespace sim
