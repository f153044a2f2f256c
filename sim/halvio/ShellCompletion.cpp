/*
 * Writes the completion script for bash, zsh or fish from the options and subcommands that CLI11
 * holds for halvio. specOf reduces each command to a CommandSpec, in which valuesOf has turned the
 * name of an option's value into what it completes to; bash, zsh and fish then print those specs
 * in their shell's syntax, each with a function from Values to shell code. The words are fixed
 * when the script is made, so a new option or release name shows only in a script made again,
 * while files and folders are looked up by the shell.
 */
#include <halvio/ShellCompletion.h>

#include <profile/DeviceSettings.h>
#include <runner/CommandLine.h>
#include <runner/CommandTable.h>
#include <support/Text.h>

#include <Device/DeviceProfile.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <set>

namespace sim {
namespace {

using Words = std::vector<std::string>;

// What a value completes to, by the name the option gives its value: files, folders, one of
// some words, a comma-separated list of some words, a device key (completed up to its '='),
// or nothing a shell can offer (a number, a pattern).
enum class Kind { none, files, folders, words, list, deviceKeys };

struct Values {
    Kind kind = Kind::none;
    Words words;
};

Words releaseWords() {
    auto words = platform::DeviceProfile::releaseNames();
    words.push_back("all");
    return words;
}

// Suggestions, not a limit: every K/N for N from 2 to 4, nine words from 1/2 to 4/4. A shard such
// as 5/8 can still be typed.
Words shardWords() {
    Words words;
    for (int n = 2; n <= 4; ++n)
        for (int k = 1; k <= n; ++k)
            words.push_back(std::to_string(k) + "/" + std::to_string(n));
    return words;
}

// A subcommand that findCommand knows is in the names already, so a name that is both is listed
// once.
Words commandWords(const CLI::App& app) {
    auto names = commandNames();
    for (const auto* subcommand : CommandLine::subcommands(app))
        if (!findCommand(subcommand->get_name()))
            names.push_back(subcommand->get_name());
    return names;
}

// The part after the last bar is added once the loop ends, so a|b|c gives a, b and c, and a name
// without a bar gives itself.
Words alternatives(const std::string& name) {
    Words words;
    std::size_t start = 0;
    for (std::size_t bar; (bar = name.find('|', start)) != std::string::npos; start = bar + 1)
        words.push_back(name.substr(start, bar - start));
    words.push_back(name.substr(start));
    return words;
}

// The value's name is matched letter for letter, so an option whose value is named in a new way
// completes to nothing until it has a case here. The fixed names come first; a name left over that
// holds a bar is read as its own list of alternatives.
Values valuesOf(const std::string& name, const CLI::App& app) {
    static const std::set<std::string> files = {"FILE", "SCRIPT", "TRACE", "DYLIB", "HOSTFILE"};
    if (files.contains(name))
        return {Kind::files, {}};
    if (name == "DIR")
        return {Kind::folders, {}};
    if (name == "KEY=VALUE") {
        auto keys = deviceSettingKeys();
        for (auto& key : keys)
            key += "=";
        return {Kind::deviceKeys, keys};
    }
    if (name == "RELEASE,...")
        return {Kind::list, releaseWords()};
    if (name == "IDIOM,...")
        return {Kind::list, {"phone", "pad", "all"}};
    if (name == "ORIENTATION,...")
        return {Kind::list, {"1", "2", "3", "4", "5", "6", "all"}};
    if (name == "K/N")
        return {Kind::words, shardWords()};
    if (name == "SHELL")
        return {Kind::words, {"bash", "zsh", "fish"}};
    if (name == "COMMAND")
        return {Kind::words, commandWords(app)};
    if (name.find('|') != std::string::npos)
        return {Kind::words, alternatives(name)};
    return {};
}

// One option of a command as every shell's script states it.
struct OptionSpec {
    Words shortNames; // without their dash
    Words longNames;  // without their dashes
    std::string description;
    std::string valueName; // empty for a flag
    bool repeats = false;
    Values values;

    Words names() const {
        Words all;
        for (const auto& name : shortNames)
            all.push_back("-" + name);
        for (const auto& name : longNames)
            all.push_back("--" + name);
        return all;
    }
};

// A subcommand (or halvio itself): its options, those kept out of sight aside, and what its
// positional takes.
struct CommandSpec {
    std::string name;
    std::string description;
    std::vector<OptionSpec> options;
    bool positional = false;
    std::string positionalName;
    bool positionalRepeats = false;
    Values positionalValues;
};

CommandSpec specOf(const CLI::App& command, const CLI::App& app) {
    // Filled by position, so these values must keep the order of the struct's fields, as must
    // those of OptionSpec below.
    CommandSpec spec{command.get_name(), command.get_description(), {}, false, {}, false, {}};
    for (const auto* option : CommandLine::options(command, true)) {
        OptionSpec one{option->get_snames(),           option->get_lnames(),
                       option->get_description(),      CommandLine::valueName(option),
                       option->get_expected_max() > 1, {}};
        one.values = valuesOf(one.valueName, app);
        spec.options.push_back(one);
    }
    if (auto positionals = CommandLine::positionals(command); !positionals.empty()) {
        // Only the first positional is described, and the scripts complete no other. Whether it
        // repeats matters to zsh alone.
        spec.positional = true;
        spec.positionalName = positionals.front()->get_name(true, false);
        spec.positionalRepeats = positionals.front()->get_expected_max() > 1;
        spec.positionalValues = valuesOf(spec.positionalName, app);
    }
    return spec;
}

// Single quotes for bash and zsh, a single quote inside closing them for an escaped one.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    // The quote is closed, an escaped one written and the quote opened again: it's becomes
    // 'it'\''s'.
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// bash: the subcommand is the first word that is neither an option nor an option's value; then
// an option's value by the option before the cursor, else the command's options and its
// positional's values.
std::string bashValues(const Values& values) {
    switch (values.kind) {
    case Kind::files:
        return "_halvio_files";
    case Kind::folders:
        return "_halvio_folders";
    // compgen -W splits its list at spaces, so the words are joined with them and none may hold
    // one.
    case Kind::words:
        return "_halvio_words " + shellQuoted(join(values.words, " "));
    case Kind::list:
        return "_halvio_list " + shellQuoted(join(values.words, " "));
    case Kind::deviceKeys:
        // nospace keeps the cursor right after the key's '=', where the value is to be typed.
        return "compopt -o nospace; _halvio_words " + shellQuoted(join(values.words, " "));
    case Kind::none:
        break;
    }
    return "COMPREPLY=()";
}

// One case arm for each option that takes a value, with the subcommand, a colon and the option as
// its pattern: -r and --root of run, if they took DIR, would give run:-r|run:--root)
// _halvio_folders; return ;;. For halvio's own options the label is empty and the pattern starts
// with the colon. The return keeps the command's arm further down from replacing the answer.
std::string bashOptionValues(const CommandSpec& command, const std::string& label) {
    std::string text;
    for (const auto& option : command.options) {
        if (option.valueName.empty())
            continue;
        Words patterns;
        for (const auto& name : option.names())
            patterns.push_back(label + ":" + name);
        text += "    " + join(patterns, "|") + ") " + bashValues(option.values) + "; return ;;\n";
    }
    return text;
}

// The arm for one subcommand, or for halvio itself when the label is empty, since $sub is empty
// until a subcommand has been typed. A word that starts with a dash gets the options. Any other
// gets the subcommands, the positional's values or, where the command has no positional, the
// options again.
std::string bashCommand(const CommandSpec& command, const std::string& label,
                        const Words& subcommands) {
    Words names;
    for (const auto& option : command.options)
        for (const auto& name : option.names())
            names.push_back(name);
    std::string options = "_halvio_words " + shellQuoted(join(names, " "));
    std::string others;
    if (label.empty())
        others = "_halvio_words " + shellQuoted(join(subcommands, " "));
    else if (command.positional)
        others = bashValues(command.positionalValues);
    else
        others = options;
    return "    " + shellQuoted(label) + ") if [[ $cur == -* ]]; then " + options + "; else " +
           others + "; fi ;;\n";
}

std::string bash(const CLI::App& app) {
    const CommandSpec own = specOf(app, app);
    Words valued, subcommands;
    // The loop in the script must step over the values of these options, or it would take x for
    // the subcommand in halvio --package x run. There --package moves i from 1 to 2 and the end of
    // the loop moves it to 3, where run is found.
    for (const auto& option : own.options)
        if (!option.valueName.empty())
            for (const auto& name : option.names())
                valued.push_back(name);
    std::vector<CommandSpec> specs;
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        specs.push_back(specOf(*subcommand, app));
        subcommands.push_back(specs.back().name);
    }
    std::string values = bashOptionValues(own, ""), commands = bashCommand(own, "", subcommands);
    for (const auto& spec : specs) {
        values += bashOptionValues(spec, spec.name);
        commands += bashCommand(spec, spec.name, {});
    }
    // The options with values stand before -* because case takes the first arm that matches. In
    // _halvio_list the word phone,pa is split into the head "phone," and the rest "pa"; compgen
    // completes the rest and -P puts the head back, which gives phone,pad.
    return "# halvio's completion for bash: bash-completion loads it from its folder\n"
           "# (share/bash-completion/completions/halvio), or source it. Made by halvio "
           "completion bash.\n"
           "_halvio_words() { COMPREPLY=($(compgen -W \"$1\" -- \"$cur\")); }\n"
           "_halvio_files() { compopt -o filenames; COMPREPLY=($(compgen -f -- \"$cur\")); }\n"
           "_halvio_folders() { compopt -o filenames; COMPREPLY=($(compgen -d -- \"$cur\")); }\n"
           "# A comma-separated list: the words after what it holds so far.\n"
           "_halvio_list() {\n"
           "    local head=\n"
           "    [[ $cur == *,* ]] && head=${cur%,*},\n"
           "    COMPREPLY=($(compgen -P \"$head\" -W \"$1\" -- \"${cur##*,}\"))\n"
           "}\n"
           "_halvio() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} sub= i=1\n"
           "    while ((i < COMP_CWORD)); do\n"
           "        case ${COMP_WORDS[i]} in\n"
           "        " +
           join(valued, "|") +
           ") ((i++)) ;;\n"
           "        -*) ;;\n"
           "        *) sub=${COMP_WORDS[i]}; break ;;\n"
           "        esac\n"
           "        ((i++))\n"
           "    done\n"
           "    case $sub:$prev in\n" +
           values +
           "    esac\n"
           "    case $sub in\n" +
           commands +
           "    esac\n"
           "}\n"
           "complete -o nosort -F _halvio halvio\n";
}

// zsh: _arguments states each option with what it means and what its value completes to;
// halvio's own options and the subcommand come first, then the subcommand's own arguments.
std::string zshExplanation(const std::string& text) {
    // _arguments reads these characters in a spec as its own marks, so each gets a backslash: "a
    // [b]: c" becomes "a \[b\]\: c".
    std::string out;
    for (char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string zshAction(const Values& values) {
    switch (values.kind) {
    case Kind::files:
        return "_files";
    case Kind::folders:
        return "_files -/";
    case Kind::words:
        return "(" + join(values.words, " ") + ")";
    case Kind::list:
        return "_sequence compadd - " + join(values.words, " ");
    case Kind::deviceKeys:
        return "{compadd -S \"\" - " + join(values.words, " ") + "}";
    case Kind::none:
        break;
    }
    // A single space tells _arguments that a value is due though there is nothing to offer for it.
    return " ";
}

// Each spec on a line of its own, continued, at the indent given.
std::string zshOptions(const CommandSpec& command, const std::string& indent) {
    std::string text;
    for (const auto& option : command.options) {
        const auto names = option.names();
        // Each name gets a spec of its own, and the list in round brackets takes all the option's
        // names off the menu once one is given: -r and --root would start (-r --root)-r[ and (-r
        // --root)--root[. An option that may repeat has a * there instead, which keeps it on
        // offer.
        const std::string excluded = names.size() > 1 ? "(" + join(names, " ") + ")" : "";
        for (const auto& name : names) {
            std::string spec = (option.repeats ? "*" : excluded) + name + "[" +
                               zshExplanation(option.description) + "]";
            if (!option.valueName.empty())
                spec += ":" + zshExplanation(option.valueName) + ":" + zshAction(option.values);
            // The line continuation goes before the spec, so the caller can put && ret=0 after the
            // last one, and a command without options leaves no loose backslash.
            text += " \\\n" + indent + shellQuoted(spec);
        }
    }
    return text;
}

std::string zshPositional(const CommandSpec& command, const std::string& indent) {
    if (!command.positional)
        return {};
    // A single colon in front describes the next positional, *: all that remain: a SCRIPT that
    // repeats gives *:SCRIPT:_files.
    const std::string spec = std::string(command.positionalRepeats ? "*:" : ":") +
                             zshExplanation(command.positionalName) + ":" +
                             zshAction(command.positionalValues);
    return " \\\n" + indent + shellQuoted(spec);
}

std::string zsh(const CLI::App& app) {
    std::string described, cases;
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        const CommandSpec spec = specOf(*subcommand, app);
        described += "\n        " + shellQuoted(spec.name + ":" + spec.description);
        const std::string indent(16, ' ');
        cases += "        " + spec.name + ")\n            _arguments -S" +
                 zshOptions(spec, indent) + zshPositional(spec, indent) + " && ret=0 ;;\n";
    }
    // #compdef must be on the first line for compinit to find it. The two colons in '*::argument'
    // narrow $words to the subcommand and what follows, so $words[1] is its name and the inner
    // _arguments sees a command line of its own. The text is loaded as the body of _halvio, so its
    // last line has to call the function it has just defined, or the first completion would offer
    // nothing.
    return "#compdef halvio\n"
           "# halvio's completion for zsh: compinit loads it from a folder of $fpath\n"
           "# (share/zsh/site-functions/_halvio). Made by halvio completion zsh.\n"
           "_halvio_subcommands() {\n"
           "    local -a subcommands=(" +
           described +
           "\n    )\n"
           "    _describe -t subcommands subcommand subcommands\n"
           "}\n"
           "_halvio() {\n"
           "    local curcontext=$curcontext state line ret=1\n"
           "    typeset -A opt_args\n"
           "    _arguments -C -S" +
           zshOptions(specOf(app, app), std::string(8, ' ')) +
           " \\\n        '1:subcommand:_halvio_subcommands' \\\n"
           "        '*::argument:->argument' && ret=0\n"
           "    [[ $state == argument ]] || return ret\n"
           "    curcontext=${curcontext%:*:*}:halvio-$words[1]:\n"
           "    case $words[1] in\n" +
           cases +
           "    esac\n"
           "    return ret\n"
           "}\n"
           "_halvio \"$@\"\n";
}

// fish: each option and subcommand a complete line, under a condition on the subcommand typed.
// Inside fish's single quotes only a quote and a backslash are escaped.
std::string fishQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

std::string fishValues(const Values& values) {
    // The script turns file names off for all of halvio with complete -f, so files need -F to
    // bring them back. -r asks for a value, and -x asks for one without offering files.
    switch (values.kind) {
    case Kind::files:
        return " -r -F";
    case Kind::folders:
        return " -x -a '(__fish_complete_directories (commandline -ct))'";
    case Kind::words:
    case Kind::deviceKeys:
        return " -x -a " + fishQuoted(join(values.words, " "));
    case Kind::list:
        // Quoted, so that fish runs __halvio_list at each completion, when the word typed so far
        // is known, and not once while the script loads.
        return " -x -a " + fishQuoted("(__halvio_list " + join(values.words, " ") + ")");
    case Kind::none:
        break;
    }
    return " -x";
}

std::string fishOptions(const CommandSpec& command, const std::string& condition) {
    std::string text;
    for (const auto& option : command.options) {
        // One line carries all of an option's names, so fish knows them as one option. A flag gets
        // neither -r nor -x and so takes no value.
        text += "complete -c halvio -n " + fishQuoted(condition);
        for (const auto& name : option.shortNames)
            text += " -s " + name;
        for (const auto& name : option.longNames)
            text += " -l " + name;
        if (!option.valueName.empty())
            text += fishValues(option.values);
        text += " -d " + fishQuoted(option.description) + "\n";
    }
    return text;
}

std::string fish(const CLI::App& app) {
    const CommandSpec own = specOf(app, app);
    Words valued;
    for (const auto& option : own.options)
        if (!option.valueName.empty())
            for (const auto& name : option.names())
                valued.push_back(name);
    // As in bash, the options with values are matched before '-*' and their values stepped over.
    // In __halvio_list, phone,pa leaves the head "phone," and prints it before each word, as in
    // phone,pad. Without a comma the head must be one empty string and not an empty list, because
    // $head$argv pairs every element of both and would then print no words.
    std::string text =
        "# halvio's completion for fish: fish loads it from a vendor_completions.d folder\n"
        "# (share/fish/vendor_completions.d/halvio.fish). Made by halvio completion fish.\n"
        "function __halvio_subcommand --description 'the subcommand on the line, if any'\n"
        "    set -l words (commandline -opc)\n"
        "    set -e words[1]\n"
        "    while set -q words[1]\n"
        "        switch $words[1]\n"
        "            case " +
        join(valued, " ") +
        "\n"
        "                set -e words[1]\n"
        "            case '-*'\n"
        "            case '*'\n"
        "                echo $words[1]\n"
        "                return 0\n"
        "        end\n"
        "        set -e words[1]\n"
        "    end\n"
        "    return 1\n"
        "end\n"
        "function __halvio_in --description 'whether the line is of that subcommand'\n"
        "    set -l sub (__halvio_subcommand)\n"
        "    test \"$sub\" = \"$argv[1]\"\n"
        "end\n"
        "function __halvio_list --description 'the words after what a comma list holds so far'\n"
        "    set -l head (string match -r '^.*,' -- (commandline -ct)); or set head ''\n"
        "    printf '%s\\n' $head$argv\n"
        "end\n"
        "complete -c halvio -f\n" +
        fishOptions(own, "not __halvio_subcommand");
    for (const auto* subcommand : CommandLine::subcommands(app)) {
        const CommandSpec spec = specOf(*subcommand, app);
        const std::string in = "__halvio_in " + spec.name;
        text += "complete -c halvio -n 'not __halvio_subcommand' -a " + spec.name + " -d " +
                fishQuoted(spec.description) + "\n" + fishOptions(spec, in);
        // A positional has no option to ask a value for, so files take -F without -r. For
        // Kind::none no line is written.
        if (spec.positionalValues.kind == Kind::files)
            text += "complete -c halvio -n " + fishQuoted(in) + " -F\n";
        else if (spec.positionalValues.kind != Kind::none)
            text += "complete -c halvio -n " + fishQuoted(in) + fishValues(spec.positionalValues) +
                    "\n";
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
    // An unknown shell gives an empty text. The names taken here are the ones valuesOf offers for
    // SHELL, so a new shell has to be added in both places.
    return {};
}

} // namespace sim
