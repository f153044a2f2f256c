/*
 * Works through a script's combinations with a few threads: each takes the next index, runs halvio
 * on a root of its own, turns how that process ended into a row and, when traces are kept, adds
 * what the trace holds. The threads share one atomic counter and a vector of rows sized
 * beforehand, and each writes only the rows whose index it took, so no lock is needed.
 */
#include "MatrixRunner.h"

#include "TraceReader.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace sim {
namespace {

// Seventeen digits let a double read back as the same value; the stream's default of six would
// turn 1234.5678 into 1234.57.
std::string secondsText(double seconds) {
    std::ostringstream text;
    text.precision(17);
    text << seconds;
    return text.str();
}

} // namespace

MatrixRunner::MatrixRunner(Settings settings) : settings_(std::move(settings)) {}

std::vector<std::string> MatrixRunner::arguments(const MatrixCombination& combination,
                                                 const std::filesystem::path& root) const {
    std::vector<std::string> words = {settings_.halvio.string(),
                                      "--package",
                                      settings_.package.string(),
                                      "--request-timeout",
                                      secondsText(settings_.requestTimeout),
                                      "run",
                                      "--quiet",
                                      "--json",
                                      "--root",
                                      root.string()};
    // Beside the root, not in it: run() removes the root after the row is made, and the trace must
    // outlive it. run() builds the same path to read the trace back, so the two must change
    // together.
    if (settings_.traces)
        words.push_back("--trace=" + root.string() + ".halviotrace");
    for (const auto& setting : combination.deviceSettings())
        words.push_back("--device=" + setting);
    words.push_back(settings_.script.string());
    return words;
}

// What the report shows of the run's trace: the levels at its end, and what a failed
// expectation asked for. A trace that cannot be read (a run killed mid-line) shows nothing.
void MatrixRunner::readTrace(MatrixRow& row) const {
    std::ifstream in(row.trace, std::ios::binary);
    auto whole = TraceReader::read(in, [&row](const nlohmann::json& entry, const nlohmann::json&) {
        // The first expected value that is not null is kept.
        if (entry.contains("expected") && row.expected.is_null())
            row.expected = entry["expected"];
    });
    if (!whole || !whole->state.is_object())
        return;
    row.levels = whole->state.value("levels", nlohmann::json::array());
    row.levelTimes = whole->state.value("levelTimes", nlohmann::json::array());
}

std::vector<MatrixRow> MatrixRunner::run(const std::vector<MatrixCombination>& combinations,
                                         const std::vector<std::string>& scriptLines) const {
    std::vector<MatrixRow> rows(combinations.size());
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t index; (index = next++) < combinations.size();) {
            auto root = settings_.roots / ("row-" + std::to_string(index));
            auto ending = MatrixProcess::run(arguments(combinations[index], root),
                                             std::chrono::duration<double>(settings_.rowLimit));
            rows[index] =
                MatrixRow::fromEnding(combinations[index], ending, scriptLines, settings_.rowLimit);
            if (settings_.traces) {
                rows[index].trace = root.string() + ".halviotrace";
                readTrace(rows[index]);
            }
            std::error_code error;
            std::filesystem::remove_all(root, error);
        }
    };
    // Declared last, so that if a thread fails to start, those already running are joined before
    // the rows and the counter they refer to are gone.
    std::vector<std::jthread> workers;
    // No more threads than combinations: 8 jobs for 3 combinations start 3, 0 jobs count as 1, and
    // no combinations start none.
    const auto count = std::min<std::size_t>(std::max(settings_.jobs, 1u), combinations.size());
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(work);
    workers.clear(); // every row is in once they are all joined
    return rows;
}

} // namespace sim
