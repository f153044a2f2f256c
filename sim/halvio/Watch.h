#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace sim {

// `halvio watch [SCRIPT ...]`: the loop of a day's work. At the start and after every saved
// change to the deliverables or the frameworks, it rebuilds incrementally (cmake --build of the
// build folder) and reruns the scripts; a changed script is rerun alone, with no build. The
// first round prints a line a script, pass or its first failure; later rounds print the
// failures and count the passes on one line. Changes made while a round runs are gathered into
// one more round. At a terminal Enter reruns every script, f the failed ones, q quits and h
// lists the keys; Ctrl-C ends it anywhere. A watched folder that is removed and made again (a
// branch switch) is watched again; one that stays away ends the watch with exit 1.
class Watch final {
  public:
    struct Options {
        std::vector<std::string> scripts; // none: the project's own, tests/scripts/*.halvio
        std::string buildFolder;          // none: the one halvio is in, or the project's
        std::string target = "halvio";    // what is rebuilt: halvio and what it runs
        // Given by halvio's own options; an empty package is the default of the halvio run.
        std::string package;
        double requestTimeout = 5;
    };

    static CLI::App* add(CLI::App& app, Options& options);
    static int run(const Options& options);
};

} // namespace sim
