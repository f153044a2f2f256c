#pragma once

#include <device/SimulatedDevice.h>
#include <runner/LineObserver.h>
#include <runner/LineOutcome.h>
#include <runner/LineRunner.h>

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>

namespace sim {

// Reads halvio commands line by line, runs each through the line runner and prints its outcome.
// In a script a bad line stops the run with its number and what was expected (exit 2), and a
// failed command, such as an expectation that does not hold, stops it with exit 1;
// interactively each is reported and the run goes on.
class ScriptRunner final {
  public:
    struct Options {
        bool echo = false;        // print each command before its answer
        bool json = false;        // every answer one JSON object a line, nothing else on stdout
        bool interactive = false; // report failures and go on
        bool colour = false;      // ok in green and failures in red, for a terminal
        LineObserver* observer = nullptr; // told of every line carried out
        std::string script;               // named in every JSON line, when one run has many scripts
    };
    // The next line, or nothing at the end of the input.
    using LineSource = std::function<std::optional<std::string>()>;

    ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder, Options options);

    int run(const LineSource& nextLine, const std::string& sourceName);
    int run(std::istream& input, const std::string& sourceName);

    // How many expectations have held so far.
    int expectationsHeld() const { return expectationsHeld_; }

    // Where a script stopped, and why: its line, its message as it was printed
    // ("s.halvio:3: ...") and its kind as --json names it.
    struct Stop {
        int line = 0;
        std::string message;
        std::string kind;
    };
    const std::optional<Stop>& stop() const { return stop_; }

  private:
    struct Line {
        const std::string& text;
        int number;
        const std::string& sourceName;
    };

    // 0 when the line was answered, else the exit code its failure ends a script with.
    int runLine(const Line& line);
    void tell(const Line& line, double before, const LineOutcome& outcome) const;
    void printAnswer(const Line& line, const std::string& name, const LineOutcome& outcome) const;
    void printFailure(const Line& line, const LineOutcome& outcome) const;

    SimulatedDevice& device_;
    LineRunner runner_;
    Options options_;
    int expectationsHeld_ = 0;
    std::optional<Stop> stop_;
};

} // namespace sim
