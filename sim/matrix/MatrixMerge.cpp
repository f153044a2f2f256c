/*
 * Turns several results folders into one, starting from the options a command-line subcommand
 * fills in. run reads the folders into a list of inputs, decides whether they are shards of one
 * whole, gathers their rows, and only then opens the output, so a folder that cannot be read or a
 * row held twice stops the merge before the output is opened. The rows then move into a report,
 * which is printed and written. The shard check has to come before the search for missing shards,
 * which relies on every shard text having parsed.
 */
#include <matrix/MatrixMerge.h>

#include <matrix/MatrixReport.h>
#include <matrix/MatrixResults.h>
#include <matrix/MatrixShard.h>
#include <runner/CommandLine.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>

namespace sim {
namespace {

namespace fs = std::filesystem;

// Gives back the exit code 2, so that a caller can report and return in one statement; the loop
// over lost traces uses it for the message alone.
int failure(const std::string& message) {
    std::cerr << "halvio merge-reports: " << message << "\n";
    return 2;
}

struct Input {
    std::string folder;
    MatrixResults::Kept kept;
};

// Whether the folders are shards of one whole (each K/N with one N, no K twice), whose rows'
// places are then places in that whole.
bool shardsOfOneWhole(const std::vector<Input>& inputs, std::optional<unsigned>& count) {
    // Folders 1/3 and 3/3 pass and leave count at 3; 1/3 with 2/4 fails on the count, and 1/3
    // twice fails on the insert. The test for a parsed shard comes before the uses of its fields,
    // which need it. After a false result count may still hold an earlier folder's number, so it
    // means something only together with true.
    std::set<unsigned> seen;
    for (const auto& input : inputs) {
        auto shard = MatrixShard::parse(input.kept.run.shard);
        if (input.kept.run.shard.empty() || !shard || (count && *count != shard->count) ||
            !seen.insert(shard->index).second)
            return false;
        count = shard->count;
    }
    return true;
}

// The shards of the whole that no folder holds, as "2/3, 3/3".
std::string missingShards(const std::vector<Input>& inputs, unsigned count) {
    // Each shard text is parsed again and used unchecked, so this may be called only after
    // shardsOfOneWhole has returned true for the same inputs.
    std::set<unsigned> held;
    for (const auto& input : inputs)
        held.insert(MatrixShard::parse(input.kept.run.shard)->index);
    std::string missing;
    for (unsigned k = 1; k <= count; ++k)
        if (!held.contains(k))
            missing +=
                (missing.empty() ? "" : ", ") + std::to_string(k) + "/" + std::to_string(count);
    return missing;
}

// Every row once, its trace named where it is; a row two folders hold is an error naming both.
platform::ErrorOr<std::vector<MatrixRow>> mergedRows(std::vector<Input>& inputs, bool byPlace) {
    std::vector<MatrixRow> rows;
    // Maps a row's script and combination to the folder that brought it first, so that a clash can
    // name both folders.
    std::map<std::string, std::string> holder;
    for (auto& input : inputs)
        for (auto& row : input.kept.rows) {
            const auto key = row.script + " " + row.combination.name();
            if (auto [at, added] = holder.emplace(key, input.folder); !added)
                return platform::Error{"the row " + key + " is in both " + at->second + " and " +
                                       input.folder};
            // A kept trace is named relative to its own folder. Made absolute, it can still be
            // found once rows of several folders stand in one list.
            if (!row.trace.empty())
                row.trace = fs::absolute(input.folder) / row.trace;
            // The rows are moved out, so afterwards only the folder and run of an input are of
            // use; mergedRun and missingShards need no more than these.
            rows.push_back(std::move(row));
        }
    // Places count from one whole only when the folders are its shards; otherwise the rows stay in
    // the order the folders were named. The sort is stable, so rows of equal place keep that order
    // too.
    if (byPlace)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const MatrixRow& a, const MatrixRow& b) { return a.place < b.place; });
    return rows;
}

std::string reportName(const std::vector<MatrixRow>& rows) {
    std::set<std::string> scripts;
    for (const auto& row : rows)
        scripts.insert(row.script);
    // One script gives its file name without the directories; several give just their number, as
    // "3 scripts".
    if (scripts.size() == 1)
        return fs::path(*scripts.begin()).filename().string();
    return std::to_string(scripts.size()) + " scripts";
}

// What the merged run was: as long as its longest part, as many at once as all of them.
MatrixResults::Run mergedRun(const std::vector<Input>& inputs) {
    // Needs at least one input, as the folder and traces start from the first. Parts of 40 s with
    // 4 jobs and 60 s with 2 jobs give 60 s and 6 jobs. Once two parts differ in traces, the value
    // stays "mixed".
    MatrixResults::Run run;
    run.folder = inputs.front().kept.run.folder;
    run.traces = inputs.front().kept.run.traces;
    for (const auto& input : inputs) {
        run.seconds = std::max(run.seconds, input.kept.run.seconds);
        run.jobs += input.kept.run.jobs;
        if (input.kept.run.traces != run.traces)
            run.traces = "mixed";
    }
    return run;
}

} // namespace

CLI::App* MatrixMerge::add(CLI::App& app, Options& options) {
    // The options are bound by reference and filled when the command line is parsed, so the
    // Options object has to outlive that parse.
    auto* command = app.add_subcommand(
        "merge-reports", "the results folders of a matrix's shards as one results folder");
    command->add_option("DIR", options.folders, "the results folders, one a shard")->required();
    command
        ->add_option("--output", options.output,
                     "the merged results folder; halvio-results unless given")
        ->type_name("DIR");
    command->add_flag("--json", options.json, "every row one JSON object a line");
    CommandLine::addExamples(
        *command,
        {{"halvio merge-reports results-1 results-2 results-3",
          "three shards' folders as one, in halvio-results; halvio show halvio-results opens it"},
         {"halvio merge-reports --output all results-*", "every folder named, merged into all"}});
    return command;
}

int MatrixMerge::run(const Options& options) {
    const std::string output =
        options.output.empty() ? MatrixResults::kDefaultFolder : options.output;
    std::vector<Input> inputs;
    for (const auto& folder : options.folders) {
        std::error_code error;
        // Compares the folders themselves and not their spelling, so "results" and "./results"
        // count as the same. The output need not exist yet, which is why its existence is asked
        // first.
        if (fs::exists(output, error) && fs::equivalent(output, folder, error))
            return failure("the output " + output + " is the folder " + folder +
                           ", which is merged; give another --output");
        auto kept = MatrixResults::read(folder);
        if (!kept)
            return failure(kept.error());
        inputs.push_back({folder, std::move(*kept)});
    }
    std::optional<unsigned> count;
    const bool shards = shardsOfOneWhole(inputs, count);
    auto rows = mergedRows(inputs, shards);
    if (!rows)
        return failure(rows.error());
    auto results = MatrixResults::open(output, {});
    if (!results)
        return failure(results.error());
    // Reasons for traces that could not be kept do not stop the merge: they are printed after the
    // report and turn an exit code of 0 into 2.
    const auto lost = results->keepTraces(*rows, ".");
    const auto run = mergedRun(inputs);
    // Has to be taken before the rows are moved into the report on the next line.
    const auto name = reportName(*rows);
    MatrixReport report(std::move(*rows), name, run.seconds, run.jobs);
    // With --json the standard output carries the JSON lines alone, so another program can read
    // it, and the summary goes to the error stream.
    std::ostream& told = options.json ? std::cerr : std::cout;
    std::cout << (options.json ? report.jsonLines() : report.table()) << std::flush;
    told << inputs.size() << (inputs.size() == 1 ? " folder" : " folders")
         << " merged: " << report.summary() << std::endl;
    if (auto written = results->write(report, run); !written)
        return failure("cannot write the results: " + written.error());
    MatrixResults::tell(told, output, MatrixResults::traces(report.rows()));
    for (const auto& why : lost)
        failure(why);
    // Checked last, so the folders that are there are still merged and written; the exit code 2
    // tells that the whole is incomplete.
    if (shards && count)
        if (auto missing = missingShards(inputs, *count); !missing.empty())
            return failure("shard " + missing + " of the whole is not among the folders merged; " +
                           "the report lacks its rows");
    // A code other than 0 from the report stands as it is; 2 replaces it only when every row
    // passed but a trace was lost.
    return lost.empty() || report.exitCode() != 0 ? report.exitCode() : 2;
}

} // namespace sim
