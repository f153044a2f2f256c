#pragma once

#include <halvio/GlobalOptions.h>

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

namespace sim {

// One of halvio's subcommands, a row of its table: the function that adds it with its options
// to the parser (and so names it), what it needs of halvio's own options, and what it does.
// The usage, help, completion and the manual read the rows from the parser.
struct Subcommand {
    // What becomes of --package before the handler sees it.
    enum class Package {
        Found, // the package named, or else the one built beside halvio
        Given, // as named, empty if none was: the subcommand's own halvio finds its default
    };

    std::function<CLI::App*(CLI::App&)> add;
    // What each fresh root is of, for a subcommand that makes its own and so refuses --root
    // ("combination"); empty: --root is the subcommand's to take or leave.
    std::string freshRootEach = {};
    Package package = Package::Found;
    // Whether the subcommand has a device of this halvio's own, whose process --debug-host holds.
    bool debugsHost = false;
    // Given the globals as the row needs them and the subcommand as parsed; the exit code.
    std::function<int(const GlobalOptions&, const CLI::App&)> handler;
};

} // namespace sim
