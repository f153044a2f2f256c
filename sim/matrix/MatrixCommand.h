#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sim {

// `halvio matrix FILE ...`: scripts (files, folders of them, patterns) on every combination of
// releases, idioms and orientations at once, answered with one table (or JSON lines) and a
// summary, and written into one results folder: the report, the rows as JSON, JUnit XML and the
// traces of the rows that did not pass, which `halvio show DIR` opens.
class MatrixCommand final {
  public:
    struct Options {
        std::vector<std::string> files;
        std::string releases = "all";
        std::string idioms = "phone,pad";
        std::string orientations; // none: the script's own
        // Whether each axis was given on the command line (--last-failed narrows by it).
        bool releasesGiven = false, idiomsGiven = false, orientationsGiven = false;
        unsigned jobs = 0; // 0: one a core this process may run on
        double rowLimit = 300;
        std::string junit;
        std::string shard = "1/1";     // K/N: the Kth of N parts of the rows
        std::string traces = "failed"; // which rows keep a trace: all, failed or none
        std::string output;            // the results folder; empty: halvio-results
        std::string html;              // a file the report is written to as well
        std::string grep;              // only the scripts whose names match
        bool lastFailed = false;       // only the rows that did not pass in the last run
        bool json = false;
        std::string usage; // the subcommand's usage line, read from its options
        // Given by halvio's own options.
        std::string package;
        double requestTimeout = 5;
    };

    // Adds the subcommand; what it is given lands in the options.
    static CLI::App* add(CLI::App& app, Options& options);
    static int run(const Options& options);
};

} // namespace sim
