#pragma once

#include <string>

namespace CLI {
class App;
}

namespace sim {

// The options of a subcommand that runs devices over releases and idioms, many at once (the
// matrix, the explorer): the same names, values and help in both.
struct AxisOptions {
    static void addReleasesAndIdioms(CLI::App& command, std::string& releases, std::string& idioms);
    // -j,--jobs: how many of what the subcommand runs (combinations, sessions) run at once.
    static void addJobs(CLI::App& command, unsigned& jobs, const std::string& what);
    // What -j means when it is not given: one a core this process may run on.
    static unsigned coresToRunOn();
};

} // namespace sim
