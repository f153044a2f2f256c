#pragma once

#include <matrix/MatrixCombination.h>
#include <support/ChildProcess.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// What one combination of a matrix came to. A run of the script reports its failure as its
// last line of JSON; a run that died or went past its limit is named from the outside, at the
// line after the last it answered.
struct MatrixRow {
    enum class Result { pass, failed, badScript, crashed, hung };

    std::string script;    // the script's path as the person gave it
    std::size_t place = 0; // among the rows of the whole run, every shard's included
    MatrixCombination combination;
    Result result = Result::pass;
    int line = 0; // the failing line, 0 for none
    std::string command;
    std::string message;
    std::optional<nlohmann::json> held; // what the state held, for a failed expectation
    nlohmann::json diff;  // what differed, key by key, for an expectation on an object or array
    nlohmann::json stack; // where a fatal signal struck a process that died of one, frame by frame
    std::string console;  // the end of what the run printed on standard error
    double seconds = 0;
    bool pastLimit = false; // ended at the row's limit, from outside
    // From the run's trace, when it was written: the file, the levels with their times, what
    // the failing expectation asked for, and the moment to open it at (the failing line's time
    // and number, or the last line's time when none failed in it).
    std::filesystem::path trace;
    nlohmann::json levels;
    nlohmann::json levelTimes;
    std::optional<double> startLevel; // the level at boot, before any was set
    nlohmann::json expected;
    std::optional<double> traceTime;
    int traceLine = 0;
    // How the trace differs from the row, when the trace comes from a run of its own that
    // ended otherwise.
    std::string traceNote;

    // The row of a run of the script, whose lines are given to name where a dead run stopped.
    static MatrixRow fromEnding(const MatrixCombination& combination,
                                const ChildProcess::Ending& ending,
                                const std::vector<std::string>& scriptLines, double rowLimit);

    // pass, failed expect, bad script, crashed, hung.
    static const char* resultName(Result result);
};

} // namespace sim
