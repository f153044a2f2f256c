#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sim {

// `halvio merge-reports DIR ...`: the results folders of a matrix's shards (run on machines of
// their own, say) as one results folder, with one report, one JSON, one JUnit and every trace:
// the rows in the order of the whole matrix, each once. A shard missing from a whole is named,
// and so is a row that two folders both hold.
class MatrixMerge final {
  public:
    struct Options {
        std::vector<std::string> folders;
        std::string output; // empty: halvio-results
        bool json = false;
    };

    static CLI::App* add(CLI::App& app, Options& options);
    static int run(const Options& options);
};

} // namespace sim
