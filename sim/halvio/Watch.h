#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sim {

// `halvio watch [SCRIPT ...]`: the loop of a day's work. At the start and after every saved
// change to the deliverables, the frameworks or one of the scripts, it rebuilds incrementally
// (cmake --build of the build folder halvio lives in) and reruns the scripts, a line a script
// with pass or its first failure, and the time. Changes made while a round runs are gathered
// into one more round; Ctrl-C ends it.
class Watch final {
  public:
    struct Options {
        std::vector<std::string> scripts; // none: the project's own, tests/scripts/*.halvio
        std::string buildFolder;          // none: the one halvio was built in
        std::string target = "halvio";    // what is rebuilt: halvio and what it runs
        // Given by halvio's own options.
        std::string package;
        double requestTimeout = 5;
    };

    static CLI::App* add(CLI::App& app, Options& options);
    static int run(const Options& options);
};

} // namespace sim
