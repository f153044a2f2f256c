#include "CommandLine.h"

#include "CommandTable.h"
#include "NumberWord.h"
#include "Suggest.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>

namespace sim {
namespace {

constexpr std::size_t kColumns = 100;

// The library's own flags, and options kept out of sight (an empty group: halvio's to its own
// children), are no part of the usage.
bool shown(const CLI::Option* option) {
    const std::string name = option->get_name(false, true);
    return name.find("--help") == std::string::npos &&
           name.find("--version") == std::string::npos && !option->get_group().empty();
}

// [--root DIR], [--quiet], FILE, [FILE...].
std::string optionText(const CLI::Option* option) {
    std::string text;
    if (option->get_positional())
        text = option->get_name(true, false);
    else {
        const auto& longNames = option->get_lnames();
        text = longNames.empty() ? "-" + option->get_snames().front() : "--" + longNames.front();
        if (auto type = CommandLine::valueName(option); !type.empty())
            text += " " + type;
    }
    if (option->get_expected_max() > 1)
        text += "...";
    return option->get_required() ? text : "[" + text + "]";
}

// Holds an option and its value ("[--html FILE]") together on one line of a wrapped usage.
constexpr char kUnbroken = '\x01';

std::string optionsText(const CLI::App& app) {
    std::string text;
    for (const auto* option : app.get_options())
        if (shown(option)) {
            std::string one = optionText(option);
            std::replace(one.begin(), one.end(), ' ', kUnbroken);
            text += " " + one;
        }
    return text;
}

// Words wrapped to the columns, the later lines under the first one's second word; an option
// stays whole.
std::string wrapped(const std::string& text, std::size_t indent) {
    std::istringstream words(text);
    std::string all, line;
    for (std::string word; words >> word;) {
        std::replace(word.begin(), word.end(), kUnbroken, ' ');
        if (!line.empty() && line.size() + 1 + word.size() > kColumns) {
            all += line + "\n";
            line = std::string(indent, ' ');
        }
        line += (line.empty() || line.back() == ' ' ? "" : " ") + word;
    }
    return all + line;
}

} // namespace

std::string CommandLine::valueName(const CLI::Option* option) {
    const std::string full = option->get_type_name();
    return full.substr(0, full.find(':'));
}

std::vector<const CLI::App*> CommandLine::subcommands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App*) { return true; });
}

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
    return wrapped(prefix + subcommand.get_name() + optionsText(subcommand), prefix.size());
}

std::string CommandLine::usage(const CLI::App& app) {
    std::string text = "usage: " + app.get_name() + optionsText(app) + " [";
    std::string separator;
    for (const auto* subcommand : subcommands(app)) {
        text += separator + subcommand->get_name() + optionsText(*subcommand);
        separator = " | ";
    }
    return wrapped(text + "]", std::string("usage: ").size() + app.get_name().size() + 1);
}

std::string CommandLine::unknownOption(const CLI::App& app, int argc, const char* const* argv) {
    const CLI::App* current = &app;
    const auto subcommandsOf = subcommands(app);
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        auto named = std::find_if(subcommandsOf.begin(), subcommandsOf.end(),
                                  [&](const CLI::App* one) { return one->get_name() == word; });
        if (named != subcommandsOf.end()) {
            current = *named;
            continue;
        }
        if (!word.starts_with("-") || word == "-" || word == "--")
            continue;
        const std::string name = word.substr(0, word.find('='));
        // An option's value is no option, even one that starts with a minus sign.
        const auto* option = current->get_option_no_throw(name);
        if (!option)
            option = app.get_option_no_throw(name);
        if (option) {
            i += !CommandLine::valueName(option).empty() && word.find('=') == std::string::npos;
            continue;
        }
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
        auto near =
            meant.empty() ? didYouMean(name, names) : "did you mean " + listNames(meant) + "?";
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
        if (std::find(names.begin(), names.end(), word) != names.end())
            return {};
        auto near = didYouMean(word, names);
        return "no subcommand '" + word + "'; " + (near.empty() ? "" : near + " ") +
               "the subcommands are " + listNames(names);
    }
    return {};
}

CLI::Option* CommandLine::seconds(CLI::Option* option) {
    return option->check(CLI::Validator(
        [](std::string& text) -> std::string {
            auto value = parseNumberWord(text, {.low = 0.001, .high = kLongestSeconds});
            return value ? "" : value.error();
        },
        "POSITIVE"));
}

CLI::Option* CommandLine::wholeNumber(CLI::Option* option) {
    return option->check(CLI::Validator(
        [](std::string& text) -> std::string {
            std::uint64_t value = 0;
            const auto [end, error] =
                std::from_chars(text.data(), text.data() + text.size(), value);
            if (text.empty() || error != std::errc() || end != text.data() + text.size())
                return "'" + text + "' is no whole number from 0 to 18446744073709551615";
            return "";
        },
        ""));
}

} // namespace sim
