#pragma once

#include "Command.h"
#include "SimulatedDevice.h"

#include <filesystem>
#include <istream>
#include <string>

namespace sim {

// Reads halvio commands line by line and answers each. A bad line stops the run with its number
// and what was expected (exit 2); a failed command, such as an expectation that does not hold,
// stops it with exit 1.
class ScriptRunner final {
  public:
    struct Options {
        bool echo = false; // print each command before its answer
    };

    ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder, Options options);

    int run(std::istream& input, const std::string& sourceName);

  private:
    Answer execute(const ScriptLine& line);
    void print(const Answer& answer, bool narration) const;

    SimulatedDevice& device_;
    std::filesystem::path scriptFolder_;
    Options options_;
};

} // namespace sim
