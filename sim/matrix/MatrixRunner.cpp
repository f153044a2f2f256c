
/*
 * Runs each job as a child process on a root folder of its own and collects one row per job. run
 * starts the worker threads, which draw job indices from a shared counter and pass each job to
 * runOne. That builds the command line, waits for the process to end, makes the row from its
 * ending and, when tracing, fills in more from the trace file. Two atomic counters, for the next
 * job and the next root, and a separate result slot for each job let the workers go without a
 * lock.
 */
#include <matrix/MatrixRunner.h>

#include <protocol/DeviceState.h>
#include <trace/TraceReader.h>

#include <runner/LineRecord.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

namespace sim {
namespace {

// Seventeen significant digits are enough for a double to read back as the same value; 5 still
// prints as "5".
std::string secondsText(double seconds) {
    std::ostringstream text;
    text.precision(17);
    text << seconds;
    return text.str();
}

} // namespace

MatrixRunner::MatrixRunner(Settings settings) : settings_(std::move(settings)) {}

std::vector<std::string> MatrixRunner::arguments(const Job& job, const std::filesystem::path& root,
                                                 bool traced) const {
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
    // The trace lies beside the root, not in it, so it outlives the removal of the root. runOne
    // builds the same name to read it, so the two must change together.
    if (traced)
        words.push_back("--trace=" + root.string() + ".halviotrace");
    for (const auto& setting : job.combination.deviceSettings())
        words.push_back("--device=" + setting);
    // The script by the name it was given where that finds it, so that the run's messages and its
    // trace name it so too.
    std::error_code error;
    const auto& script = *job.script;
    // If absolute fails it returns an empty path, which does not match, and the full path is
    // passed.
    words.push_back(std::filesystem::absolute(script.name(), error) == script.path()
                        ? script.name()
                        : script.path().string());
    return words;
}

// What the report shows of the run's trace: the level at boot and the levels at its end, what a
// failed expectation asked for, and the moment of the failure. A trace that cannot be read (a run
// killed before it wrote one) shows nothing.
void MatrixRunner::readTrace(MatrixRow& row) const {
    std::ifstream in(row.trace, std::ios::binary);
    std::optional<double> last;
    auto whole =
        TraceReader::read(in, [&](const nlohmann::json& entry, const nlohmann::json& state) {
            auto record = LineRecord::fromJSON(entry, LineRecord::Form::traceEntry);
            // An entry that does not parse as a record counts as time 0.
            last = record ? record->time : 0.0;
            using Key = DeviceState;
            // Taken once, from the first booted state with a numeric brightness and no levels
            // recorded yet.
            if (!row.startLevel && state.value(Key::kBooted, false) &&
                state.contains(Key::kBrightness) && state[Key::kBrightness].is_number() &&
                state.value(Key::kLevels, nlohmann::json()).empty())
                row.startLevel = state[Key::kBrightness].get<double>();
            // traceTime doubles as the mark that a failure was seen, so only the first failure is
            // kept.
            if (!record || !record->failure || row.traceTime)
                return;
            row.traceTime = last;
            row.traceLine = record->number;
            if (!record->failure->expected.is_null())
                row.expected = record->failure->expected;
        });
    if (!whole)
        return;
    // Without a failure the moment shown is that of the last entry.
    if (!row.traceTime)
        row.traceTime = last;
    if (!whole->state.is_object())
        return;
    row.levels = whole->state.value(DeviceState::kLevels, nlohmann::json::array());
    row.levelTimes = whole->state.value(DeviceState::kLevelTimes, nlohmann::json::array());
}

MatrixRow MatrixRunner::runOne(const Job& job, bool traced) {
    // The counter belongs to the runner, so names stay distinct across workers and across calls of
    // run: row-0, row-1 and on.
    auto root = settings_.roots / ("row-" + std::to_string(roots_++));
    auto ending = ChildProcess::run(arguments(job, root, traced),
                                    std::chrono::duration<double>(settings_.rowLimit));
    auto row =
        MatrixRow::fromEnding(job.combination, ending, job.script->lines(), settings_.rowLimit);
    row.script = job.script->name();
    if (traced) {
        row.trace = root.string() + ".halviotrace";
        readTrace(row);
    }
    // A root that cannot be removed does not change the row's result.
    std::error_code error;
    std::filesystem::remove_all(root, error);
    return row;
}

std::vector<MatrixRow> MatrixRunner::run(const std::vector<Job>& jobs, bool traced) {
    // Sized before the threads start, so no write moves the elements and the rows keep the jobs'
    // order.
    std::vector<MatrixRow> rows(jobs.size());
    std::atomic<std::size_t> next = 0;
    auto work = [&] {
        for (std::size_t index; (index = next++) < jobs.size();)
            rows[index] = runOne(jobs[index], traced);
    };
    std::vector<std::jthread> workers;
    // A setting of 0 still gives one worker; 8 workers for 3 jobs become 3, and no jobs start no
    // thread.
    const auto count = std::min<std::size_t>(std::max(settings_.jobs, 1u), jobs.size());
    for (std::size_t i = 0; i < count; ++i)
        workers.emplace_back(work);
    workers.clear(); // every row is in once they are all joined
    return rows;
}

} // namespace sim
