#pragma once

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

namespace sim {

// halvio's own options, which come before a subcommand and which some subcommands take again
// after it: read once, then handed to the subcommand that was given.
struct GlobalOptions {
    std::string root;
    std::string package; // empty: the package built beside halvio, unless a row takes it as given
    double requestTimeout = 5;
    bool json = false;
    std::string debugHost;      // the process that waits for a debugger: SpringBoard or Settings
    std::filesystem::path host; // the hosts' executable, found once the command line is read

    // Adds the options, and the version and help flags every subcommand takes, to halvio's app.
    void add(CLI::App& app);
};

} // namespace sim
