#pragma once

#include "Command.h"
#include "LineObserver.h"
#include "SimulatedDevice.h"

#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <string>

namespace sim {

// Reads halvio commands line by line and answers each. In a script a bad line stops the run with
// its number and what was expected (exit 2), and a failed command, such as an expectation that
// does not hold, stops it with exit 1; interactively each is reported and the run goes on. A
// line whose command carries a guard (expect@>=9.0) runs only on the devices the guard admits.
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
    // One line's answer, printing nothing; a ScriptFailure when the line fails (a usage error
    // becomes one of kind script that names the command's forms). A line
    // whose release guard leaves this device out answers "skipped".
    Answer execute(const ScriptLine& line);

    // How many expectations have held so far.
    int expectationsHeld() const { return expectationsHeld_; }

  private:
    struct Line {
        const std::string& text;
        int number;
        const std::string& sourceName;
    };

    // 0 when the line was answered, else the exit code its failure ends a script with.
    int runLine(const Line& line);
    // Whether the guard on the line's command word leaves this device out.
    bool guardSkips(const std::string& word) const;
    Answer execute(const std::string& name, const ScriptLine& line);
    void tell(const Line& line, double before, const Answer* answer,
              const ScriptFailure* failure) const;
    void printAnswer(const Line& line, const std::string& name, const Answer& answer) const;
    void printFailure(const Line& line, const ScriptFailure& failure) const;

    SimulatedDevice& device_;
    std::filesystem::path scriptFolder_;
    Options options_;
    int expectationsHeld_ = 0;
};

} // namespace sim
