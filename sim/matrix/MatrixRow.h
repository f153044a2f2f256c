#pragma once

#include "MatrixCombination.h"
#include "MatrixProcess.h"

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
    // From the run's trace, when it was written: the file, the levels with their times, and
    // what the failing expectation asked for.
    std::filesystem::path trace;
    nlohmann::json levels;
    nlohmann::json levelTimes;
    nlohmann::json expected;

    // The row of a run of the script, whose lines are given to name where a dead run stopped.
    static MatrixRow fromEnding(const MatrixCombination& combination,
                                const MatrixProcess::Ending& ending,
                                const std::vector<std::string>& scriptLines, double rowLimit);

    // pass, failed expect, bad script, crashed, hung.
    static const char* resultName(Result result);
};

} // namespace sim
