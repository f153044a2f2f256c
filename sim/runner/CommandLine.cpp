/*
 * Turns the options and subcommands of a CLI11 app into usage lines, help pages and error
 * messages. Help pages are gathered as rows of a name and a meaning, which table() lays out, while
 * usage lines pass through optionText(), optionsText() and wrapped(). The functions that take argc
 * and argv walk the raw words themselves, so they need no parse beforehand; they ask valueName()
 * whether an option is followed by a value. No state is kept here between calls: what is known
 * comes from the app each time.
 */
#include <runner/CommandLine.h>

#include <runner/CommandTable.h>
#include <script/NumberWord.h>
#include <script/Suggest.h>
#include <support/Text.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace sim {
namespace {

// The library's own flags, and options kept out of sight (an empty group: halvio's to its own
// children), are no part of the usage.
bool shown(const CLI::Option* option) {
    // Asks for all the names in one string, so that a long name is found behind a short one too.
    const std::string name = option->get_name(false, true);
    return name.find("--help") == std::string::npos &&
           name.find("--version") == std::string::npos && !option->get_group().empty();
}

// Tells the library's flags from the options with an empty group, since shown() turns both away.
bool isHelpOrVersion(const CLI::Option* option) {
    const std::string name = option->get_name(false, true);
    return name.find("--help") != std::string::npos || name.find("--version") != std::string::npos;
}

// --root DIR, -j, --jobs N, --device KEY=VALUE...
std::string optionNamesText(const CLI::Option* option) {
    // CLI11 keeps the names without their dashes, so they are put back here.
    std::string text;
    for (const auto& name : option->get_snames())
        text += (text.empty() ? "-" : ", -") + name;
    for (const auto& name : option->get_lnames())
        text += (text.empty() ? "--" : ", --") + name;
    if (auto type = CommandLine::valueName(option); !type.empty())
        text += " " + type;
    if (option->get_expected_max() > 1)
        text += "...";
    return text;
}

// The rows of names and what they mean, the meanings in a column of their own and wrapped;
// a name too long for its column has its meaning on the lines after it.
std::string table(const std::vector<std::pair<std::string, std::string>>& rows,
                  std::size_t column) {
    std::string text;
    for (const auto& [name, meaning] : rows) {
        const std::string left = "  " + name;
        // The wrapped lines are indented to the column, and the name takes the place of the first
        // line's leading blanks: at column 26, "  --root DIR" covers 12 of them and leaves 14.
        const std::string wrapped = wrapText(meaning, column);
        // A name needs two blanks after it to share the line, so at column 26 it may be 24
        // characters long with its own indent.
        if (wrapped.empty())
            text += left + "\n";
        else if (left.size() + 2 <= column)
            text += left + wrapped.substr(left.size());
        else
            text += left + "\n" + wrapped;
    }
    return text;
}

std::string optionMeaning(const CLI::Option* option) {
    std::string meaning = option->get_description();
    const std::string fallback = option->get_default_str();
    // A flag takes no value, so a default would tell the reader nothing they could type.
    if (!fallback.empty() && !CommandLine::valueName(option).empty())
        meaning += " (default " + fallback + ")";
    return meaning;
}

// [--root DIR], [--quiet], FILE, [FILE...].
std::string optionText(const CLI::Option* option) {
    std::string text;
    if (option->get_positional())
        text = option->get_name(true, false);
    else {
        const auto& longNames = option->get_lnames();
        // One name is enough for a usage line: the first long one, or the first short one where
        // there is no long one.
        text = longNames.empty() ? "-" + option->get_snames().front() : "--" + longNames.front();
        if (auto type = CommandLine::valueName(option); !type.empty())
            text += " " + type;
    }
    if (option->get_expected_max() > 1)
        text += "...";
    // Brackets mean the option may be left out, so a required one stands bare.
    return option->get_required() ? text : "[" + text + "]";
}

// Holds an option and its value ("[--html FILE]") together on one line of a wrapped usage.
constexpr char kUnbroken = '\x01';

// The options, then the positionals.
std::string optionsText(const CLI::App& app) {
    // Goes through the options twice, because the app lists options and positionals together in
    // the order they were added.
    std::string text;
    for (bool positionals : {false, true})
        for (const auto* option : app.get_options())
            if (shown(option) && option->get_positional() == positionals) {
                std::string one = optionText(option);
                // wrapped() splits the text into words, which would part "--html" from "FILE"; the
                // mark hides the blank from that split.
                std::replace(one.begin(), one.end(), ' ', kUnbroken);
                text += " " + one;
            }
    return text;
}

// Words wrapped to the columns, the later lines under the first one's second word; an option
// stays whole.
std::string wrapped(const std::string& text, std::size_t indent) {
    // The marks become blanks again after the split and before the wrapping, so each option counts
    // as one word at its true width.
    auto all = words(text);
    for (auto& word : all)
        std::replace(word.begin(), word.end(), kUnbroken, ' ');
    return join(wrapWords(all, 0, indent), "\n");
}

} // namespace

std::string CommandLine::valueName(const CLI::Option* option) {
    // CLI11 joins the descriptions of an option's checks to the type name with colons:
    // "SECONDS:POSITIVE" gives "SECONDS". Without a colon, find gives npos and the whole name is
    // kept.
    const std::string full = option->get_type_name();
    return full.substr(0, full.find(':'));
}

std::vector<const CLI::App*> CommandLine::subcommands(const CLI::App& app) {
    // The filter matters: called without one, CLI11 gives the subcommands found by the last parse,
    // not those the app has.
    return app.get_subcommands([](const CLI::App*) { return true; });
}

std::vector<const CLI::Option*> CommandLine::options(const CLI::App& app, bool withHelp) {
    std::vector<const CLI::Option*> options, library;
    for (const auto* option : app.get_options()) {
        if (option->get_positional())
            continue;
        if (shown(option))
            options.push_back(option);
        else if (withHelp && isHelpOrVersion(option))
            library.push_back(option);
    }
    // Help and version go last, wherever the library added them. An option with an empty group
    // that is neither stays out even with withHelp.
    options.insert(options.end(), library.begin(), library.end());
    return options;
}

std::vector<const CLI::Option*> CommandLine::positionals(const CLI::App& app) {
    std::vector<const CLI::Option*> positionals;
    for (const auto* option : app.get_options())
        if (option->get_positional())
            positionals.push_back(option);
    return positionals;
}

const CLI::App* CommandLine::subcommandIn(const CLI::App& app, int argc, const char* const* argv) {
    // The first word that is no option settles the answer. With "--root DIR NAME", --root takes a
    // value, so DIR is stepped over and NAME is compared; "--root=DIR" carries its value, and
    // nothing more is skipped.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("-")) {
            const auto* option = app.get_option_no_throw(word.substr(0, word.find('=')));
            if (option && !valueName(option).empty() && word.find('=') == std::string::npos)
                ++i;
            continue;
        }
        for (const auto* subcommand : subcommands(app))
            if (subcommand->get_name() == word)
                return subcommand;
        return nullptr;
    }
    return nullptr;
}

// examples() reads this footer back, so a command must not contain the separator "  # ", and
// neither part may hold a line break.
void CommandLine::addExamples(CLI::App& subcommand, const std::vector<Example>& examples) {
    subcommand.footer(join(examples, "\n", [](const Example& example) {
        return example.command + "  # " + example.what;
    }));
}

std::vector<CommandLine::Example> CommandLine::examples(const CLI::App& subcommand) {
    std::vector<Example> examples;
    std::istringstream lines(subcommand.get_footer());
    for (std::string line; std::getline(lines, line);) {
        auto mark = line.find("  # ");
        // A footer line without the separator is passed over; the 4 below is the separator's
        // length.
        if (mark != std::string::npos)
            examples.push_back({line.substr(0, mark), line.substr(mark + 4)});
    }
    return examples;
}

std::string CommandLine::help(const CLI::App& subcommand) {
    constexpr std::size_t kColumn = 26;
    std::string text =
        usageOf(subcommand, "usage: halvio ") + "\n\n" + wrapText(subcommand.get_description(), 0);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto* positional : positionals(subcommand))
        rows.emplace_back(positional->get_name(true, false) +
                              (positional->get_expected_max() > 1 ? "..." : ""),
                          positional->get_description());
    // Asked for with help and version, which the usage line above leaves out.
    for (const auto* option : options(subcommand, true))
        rows.emplace_back(optionNamesText(option), optionMeaning(option));
    text += "\n" + table(rows, kColumn);
    if (auto shown = examples(subcommand); !shown.empty()) {
        text += "\nExamples:\n";
        for (const auto& example : shown)
            text += "  " + example.command + "\n" + wrapText(example.what, 6);
    }
    return text;
}

std::string CommandLine::overview(const CLI::App& app) {
    constexpr std::size_t kColumn = 26;
    std::string text = wrapText(app.get_description(), 0) + usage(app) + "\n\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    // Shows the bare description, where help() adds the default through optionMeaning().
    for (const auto* option : options(app, true))
        rows.emplace_back(optionNamesText(option), option->get_description());
    text += table(rows, kColumn) + "\nSubcommands:\n";
    rows.clear();
    // The descriptions start where the longest name (merge-reports) leaves room for them.
    std::size_t column = 14;
    for (const auto* subcommand : subcommands(app)) {
        rows.emplace_back(subcommand->get_name(), subcommand->get_description());
        // The 4 is the two blanks table() puts before a name and the two it wants after it, so no
        // subcommand's description drops to the next line: a name of 13 characters asks for column
        // 17.
        column = std::max(column, subcommand->get_name().size() + 4);
    }
    text += table(rows, column) + "\n" + commandsHelp() + "\n";
    return text + "halvio help NAME: one subcommand's usage, options and examples, or one "
                  "command's forms\n";
}

// These are the candidates for suggestions, so options kept out of sight are never offered.
std::vector<std::string> CommandLine::optionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const auto* option : app.get_options()) {
        if (!shown(option) || option->get_positional())
            continue;
        for (const auto& name : option->get_lnames())
            names.push_back("--" + name);
        for (const auto& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

std::string CommandLine::usageOf(const CLI::App& subcommand, const std::string& prefix) {
    // Later lines are indented by the prefix, which puts them under the subcommand's name: "usage:
    // halvio " gives 14.
    return wrapped(prefix + subcommand.get_name() + optionsText(subcommand), prefix.size());
}

std::string CommandLine::usage(const CLI::App& app) {
    return wrapped("usage: " + app.get_name() + optionsText(app) + " [SUBCOMMAND ...]",
                   std::string("usage: ").size() + app.get_name().size() + 1);
}

std::string CommandLine::unknownOption(const CLI::App& app, int argc, const char* const* argv) {
    const CLI::App* current = &app;
    // Taken from the app once, so the search for names stays at the top level even after current
    // has moved to a subcommand.
    const auto subcommandsOf = subcommands(app);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto named = std::find_if(subcommandsOf.begin(), subcommandsOf.end(),
                                  [&](const CLI::App* one) { return one->get_name() == word; });
        if (named != subcommandsOf.end()) {
            // From here on, options are looked up in this subcommand first.
            current = *named;
            continue;
        }
        // A lone "-" or "--" is not an option name, so neither is looked up.
        if (!word.starts_with("-") || word == "-" || word == "--")
            continue;
        const std::string name = word.substr(0, word.find('='));
        // An option's value is no option, even one that starts with a minus sign.
        const auto* option = current->get_option_no_throw(name);
        // The app's own options are accepted after a subcommand's name as well.
        if (!option)
            option = app.get_option_no_throw(name);
        if (option) {
            // Adds 1 when the value is the next word: after "--root", a word such as "-5" is
            // stepped over, while "--root=-5" has it already.
            i += !CommandLine::valueName(option).empty() && word.find('=') == std::string::npos;
            continue;
        }
        // Suggestions draw on the same two sets the lookup used: the app's options, and the
        // subcommand's when there is one.
        auto names = optionNames(app);
        if (current != &app)
            for (const auto& own : optionNames(*current))
                names.push_back(own);
        // A short name that starts a long one is most likely meant as it: -q for --quiet.
        std::vector<std::string> meant;
        const std::string bare = name.substr(name.find_first_not_of('-'));
        for (const auto& candidate : names)
            if (!bare.empty() && candidate.starts_with("--" + bare))
                meant.push_back(candidate);
        // Names that begin with what was typed win; didYouMean() is asked when there are none.
        auto near =
            meant.empty() ? didYouMean(name, names) : "did you mean " + listNames(meant) + "?";
        // Returns at the first unknown option, so later ones go unmentioned until this one is
        // corrected.
        return "no option '" + name + "'" +
               (current != &app ? " for " + current->get_name() : std::string()) +
               (near.empty() ? "" : "; " + near);
    }
    return {};
}

std::string CommandLine::unknownSubcommand(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> names;
    for (const auto* subcommand : subcommands(app))
        names.push_back(subcommand->get_name());
    // The first word that is neither an option nor an option's value.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.starts_with("-")) {
            const auto* option = app.get_option_no_throw(word.substr(0, word.find('=')));
            if (option && !CommandLine::valueName(option).empty() &&
                word.find('=') == std::string::npos)
                ++i;
            continue;
        }
        // A known first word ends the check; the words after it belong to the subcommand and are
        // not judged here.
        if (std::find(names.begin(), names.end(), word) != names.end())
            return {};
        auto near = didYouMean(word, names);
        return "no subcommand '" + word + "'; " + (near.empty() ? "" : near + " ") +
               "the subcommands are " + listNames(names);
    }
    return {};
}

// CLI11 takes an empty string from a check as acceptance and any other text as the error. The
// description "POSITIVE" ends up in the type name, where valueName() cuts it off again.
CLI::Option* CommandLine::seconds(CLI::Option* option) {
    return option->check(CLI::Validator(
        [](std::string& text) -> std::string {
            auto value = parseNumberWord(text, {.low = 0.001, .high = kLongestSeconds});
            return value ? "" : value.error();
        },
        "POSITIVE"));
}

// The check leaves the text as it was, so the option still converts it by itself. An empty
// description adds nothing to the type name.
CLI::Option* CommandLine::wholeNumber(CLI::Option* option) {
    return option->check(CLI::Validator(
        [](std::string& text) -> std::string {
            // The upper end named in the message is the largest value of std::uint64_t, so the two
            // must change together.
            if (!parseDecimal<std::uint64_t>(text))
                return "'" + text + "' is no whole number from 0 to 18446744073709551615";
            return "";
        },
        ""));
}

} // namespace sim
