#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace sim {

// What halvio's command line says about itself, read from its CLI11 options so that the usage,
// the help for one subcommand, the completion scripts and the manual never disagree with them.
class CommandLine final {
  public:
    // An example a subcommand's help and the manual show: the command line and what it does.
    struct Example {
        std::string command;
        std::string what;
    };
    // A subcommand's examples are kept as its footer, a line each, "COMMAND  # WHAT".
    static void addExamples(CLI::App& subcommand, const std::vector<Example>& examples);
    static std::vector<Example> examples(const CLI::App& subcommand);

    // "usage: halvio [--root DIR] ... [SUBCOMMAND ...]", wrapped; each subcommand's is its own.
    static std::string usage(const CLI::App& app);
    // One subcommand's usage line.
    static std::string usageOf(const CLI::App& subcommand, const std::string& prefix);
    // halvio help: its usage, its own options, the subcommands and the script's commands by
    // group, a line each; within 40 lines and 100 columns.
    static std::string overview(const CLI::App& app);
    // halvio help SUBCOMMAND: one usage, what it does, every option with what it means, and the
    // examples.
    static std::string help(const CLI::App& subcommand);
    // The subcommands, in the order they were added.
    static std::vector<const CLI::App*> subcommands(const CLI::App& app);
    // The options a person gives (not the positionals), in the order they were added: those
    // kept out of sight aside, the library's --help and --version too unless asked for.
    static std::vector<const CLI::Option*> options(const CLI::App& app, bool withHelp = false);
    // The positionals, in order.
    static std::vector<const CLI::Option*> positionals(const CLI::App& app);
    // The subcommand the arguments name, or none.
    static const CLI::App* subcommandIn(const CLI::App& app, int argc, const char* const* argv);
    // The name an option's value was given (DIR, KEY=VALUE), without its checks' descriptions;
    // empty for a flag.
    static std::string valueName(const CLI::Option* option);
    // The option names (--root, -j) a program or subcommand takes, help and version aside.
    static std::vector<std::string> optionNames(const CLI::App& app);
    // The error for an option that neither halvio nor the subcommand before it takes, with the
    // nearest names; empty when every option is known.
    static std::string unknownOption(const CLI::App& app, int argc, const char* const* argv);
    // The error for a first word that names no subcommand, with the nearest names; empty when
    // the arguments start with a subcommand or an option.
    static std::string unknownSubcommand(const CLI::App& app, int argc, const char* const* argv);

    // Checks an option in seconds: a finite number, from a millisecond to kLongestSeconds (about
    // 31 years, as `wait` takes at most), which every clock of halvio holds; anything else is
    // refused before it is used, the option named.
    static constexpr double kLongestSeconds = 1e9;
    static CLI::Option* seconds(CLI::Option* option);
    // Checks an option that takes a whole number of 64 bits: decimal digits alone, within
    // 0 to 18446744073709551615, so that no two words are taken for one number.
    static CLI::Option* wholeNumber(CLI::Option* option);
};

} // namespace sim
