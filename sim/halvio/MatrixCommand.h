#pragma once

#include <string>

namespace CLI {
class App;
}

namespace sim {

// `halvio matrix FILE`: one script on every combination of releases, idioms and orientations
// at once, answered with a table (or JSON lines, or JUnit XML) and a summary.
class MatrixCommand final {
  public:
    struct Options {
        std::string file;
        std::string releases = "all";
        std::string idioms = "phone,pad";
        std::string orientations; // none: the script's own
        unsigned jobs = 0;        // 0: one a core this process may run on
        double rowLimit = 300;
        std::string junit;
        std::string shard = "1/1"; // K/N: the Kth of N parts of the combinations
        std::string traces;        // the folder failed rows' traces go to
        std::string html;          // the file the page of the rows goes to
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
