#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sim::explore {

// `halvio explore`: random sessions of what a person and the system do, on the releases and
// idioms asked, many at once, each checked against the device's promises after every line; the
// first broken promise is shrunk to the shortest script that still breaks it, written out and
// printed. One seed gives the same sessions.
class ExploreCommand final {
  public:
    struct Options {
        double seconds = 60;
        std::uint64_t seed = 0;
        bool seedGiven = false;
        std::size_t sessions = 0; // 0: as many as the time allows
        std::string releases = "all";
        std::string idioms = "phone,pad";
        unsigned jobs = 0; // 0: one a core this process may run on
        std::string out = ".";
        std::vector<std::string> tweaks;
        double shrinkSeconds = 30;
        std::string corpus; // a folder of sessions to start from and to keep new ones in
        std::string usage;  // the subcommand's usage line, read from its options
        // A worker's share: sessions worker, worker + workers, ... up to the first that broke a
        // promise, as the stop file in the run's folder names it.
        int worker = -1;
        unsigned workers = 1;
        std::string stop;
        bool coverage = false;       // the package is the explore build, whose counters steer
        std::string steeringPackage; // the package the workers install: the explore build's
        // Given by halvio's own options.
        std::string package;
        double requestTimeout = 5;
        std::filesystem::path hostExecutable;
    };

    static CLI::App* add(CLI::App& app, Options& options);
    static int run(Options options);
};

} // namespace sim::explore
