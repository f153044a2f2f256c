#pragma once

#include "ScriptLine.h"
#include "SimulatedDevice.h"

#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace sim {

// Reads halvio commands line by line and answers each. A bad line stops the run with its number
// and what was expected (exit 2); a failed expect stops it with exit 1.
class ScriptRunner final {
  public:
    using Words = std::vector<std::string>;

    ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder, bool echo);

    int run(std::istream& input, const std::string& sourceName);
    static std::string usage();

  private:
    struct Command {
        std::string name;
        std::string usage;
    };

    static const std::vector<Command>& commands();
    std::string execute(const Words& words);

    std::string deviceCommand(const Words& words);
    std::string activatorCommand(const Words& words);
    std::string crashCommand(const Words& words);
    std::string touchCommand(const Words& words);
    std::string settingsCommand(const Words& words);
    std::string sheetCommand(const Words& words);
    std::string switchCommand(const Words& words);
    std::string defaultsCommand(const Words& words);
    std::string plistCommand(const Words& words);
    std::string fileCommand(const Words& words);
    std::string expectCommand(const Words& words);

    SimulatedDevice& device_;
    std::filesystem::path scriptFolder_;
    bool echo_;
    const ScriptLine* line_ = nullptr; // the line being run
};

struct ScriptError {
    std::string message;
};
struct ExpectationFailed {
    std::string message;
};

} // namespace sim
