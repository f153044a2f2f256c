#pragma once

#include <device/SimulatedDevice.h>
#include <runner/LineOutcome.h>
#include <script/ScriptLine.h>

#include <filesystem>
#include <string>

namespace sim {

// Carries out one halvio line on a device through the command table, printing nothing: a
// script, the interactive mode and the page each show the outcome their own way. A line whose
// command carries a guard (expect@>=9.0) runs only on the devices the guard admits.
class LineRunner final {
  public:
    // Host files named relative to the script are found in the folder.
    LineRunner(SimulatedDevice& device, std::filesystem::path scriptFolder);

    LineOutcome run(const std::string& text);
    LineOutcome run(const ScriptLine& line);

    // The command a line names, without its guard; empty for a line without words.
    static std::string commandName(const ScriptLine& line);

  private:
    LineResult<bool> guardSkips(const std::string& word) const;
    LineResult<Answer> execute(const Command& command, const ScriptLine& line);

    SimulatedDevice& device_;
    std::filesystem::path scriptFolder_;
};

} // namespace sim
