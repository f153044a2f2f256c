/*
 * Collects results as the benchmark library reports them and prints them at the end as one
 * Markdown table. add registers a benchmark and remembers its row, ReportRuns keeps one set of
 * figures per benchmark name, and Finalize walks the rows in order and joins the two by that name.
 * Rows must therefore be added before the benchmarks run. A zero ratio, floor or target counts as
 * absent, which is also what a counter that was not set reads as.
 */
#include "BenchTable.h"

#include <cstdio>
#include <fstream>
#include <sched.h>

namespace bench {
namespace {

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    auto found = run.counters.find(name);
    return found == run.counters.end() ? 0 : found->second.value;
}

std::string cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return "?";
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            list += (list.empty() ? "" : ",") + std::to_string(cpu);
    return list;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one;
    file >> one;
    return one.empty() ? "?" : one;
}

std::string figure(double value, Unit unit) {
    char text[32];
    if (unit == Unit::KiB)
        std::snprintf(text, sizeof text, "%.0f KiB", value);
    else
        std::snprintf(text, sizeof text, value < 100 ? "%.2f µs" : "%.1f µs", value);
    return text;
}

// A target, as short as it can be written.
std::string limit(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string limit(double value, Unit unit) {
    return limit(value) + (unit == Unit::KiB ? " KiB" : " µs");
}

std::string times(double ratio) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f×", ratio);
    return text;
}

// How far a figure is past its limit.
std::string over(double figure, double limit) {
    char text[48];
    // A figure of 1.32 against a limit of 1.2 gives 1.1 - 1, printed as "10% over".
    std::snprintf(text, sizeof text, "%.0f%% over", (figure / limit - 1) * 100);
    return text;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

} // namespace

benchmark::internal::Benchmark* BenchTable::add(const std::string& name, const std::string& what,
                                                Unit unit, Target target,
                                                std::function<void(benchmark::State&)> function) {
    auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), std::move(function));
    // Manual time means the function must call SetIterationTime in every iteration, as Interleaved
    // does. The unit makes GetAdjustedRealTime return microseconds, the scale of "floor_us".
    if (unit == Unit::Microseconds)
        benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
    rows_.push_back({name, what, unit, target});
    return benchmark;
}

void BenchTable::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
        // A repeated benchmark counts through its median aggregate; one without repetitions has no
        // aggregate, so its only run stands in.
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (run.error_occurred) {
            figures_[run.run_name.function_name].error = run.error_message;
            continue;
        }
        if (!median && !single)
            continue;
        Figures figures;
        figures.value = counter(run, "KiB");
        figures.floor = counter(run, "floor_KiB");
        // The counter's presence decides, not its value, since a memory figure can be zero or
        // negative.
        if (run.counters.count("KiB") == 0) {
            figures.value = run.GetAdjustedRealTime();
            figures.floor = counter(run, "floor_us");
            // Not the same as value over floor: for repetitions of 10/10, 20/10 and 30/30 µs the
            // median ratio is 1, while the medians 20 and 10 would give 2.
            figures.ratio = counter(run, "ratio");
        }
        // function_name leaves out suffixes such as a fixed iteration count, so it equals the name
        // given to add.
        figures_[run.run_name.function_name] = figures;
    }
}

void BenchTable::Finalize() {
    ConsoleReporter::Finalize();
    std::printf("\nMedians on cores %s; load average %s at the end.\n\n", cores().c_str(),
                loadAverage().c_str());
    std::printf("| Benchmark | What | Median | Floor (same iterations) | Ratio | Target | Met |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& row : rows_) {
        auto found = figures_.find(row.name);
        // A benchmark left out by a command-line filter has no figures and gets no row.
        if (found != figures_.end())
            printRow(row, found->second);
    }
    std::fflush(stdout);
}

void BenchTable::printRow(const Row& row, const Figures& figures) const {
    if (!figures.error.empty()) {
        std::printf("| `%s` | %s | error: %s | | | | |\n", row.name.c_str(), row.what.c_str(),
                    figures.error.c_str());
        return;
    }
    std::vector<std::string> targets, misses;
    // A ratio of 3 against 2.5 adds "≤ 2.5× the floor" to the targets and "20% over 2.5×" to the
    // misses; a figure equal to its target passes.
    if (row.target.ratio > 0) {
        targets.push_back("≤ " + limit(row.target.ratio) + "× the floor");
        if (figures.ratio > row.target.ratio)
            misses.push_back(over(figures.ratio, row.target.ratio) + " " + limit(row.target.ratio) +
                             "×");
    }
    if (row.target.most > 0) {
        targets.push_back("≤ " + limit(row.target.most, row.unit));
        if (figures.value > row.target.most)
            misses.push_back(over(figures.value, row.target.most) + " " +
                             limit(row.target.most, row.unit));
    }
    // Without a target the cell stays blank instead of saying yes.
    const std::string met = targets.empty() ? "" : misses.empty() ? "yes" : "no: " + joined(misses);
    const std::string ratio = figures.ratio > 0 ? times(figures.ratio) : "";
    const std::string floor = figures.floor > 0 ? figure(figures.floor, row.unit) : "";
    std::printf("| `%s` | %s | %s | %s | %s | %s | %s |\n", row.name.c_str(), row.what.c_str(),
                figure(figures.value, row.unit).c_str(), floor.c_str(), ratio.c_str(),
                joined(targets).c_str(), met.c_str());
}

} // namespace bench
