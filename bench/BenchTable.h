#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bench {

// What a row's figure must stay within; zero where there is no such target.
struct Target {
    double ratio = 0; // times the floor
    double most = 0;  // in the row's unit
};

enum class Unit { Microseconds, KiB };

// The figures of a run as one table: each benchmark's median over the repetitions, the median of
// its floor measured in the same iterations, the median of the per-repetition ratios, and its
// targets. Time rows take the benchmark's own time and the counters "floor_us" and "ratio"
// (bench::Interleaved sets them); KiB rows take the counters "KiB" and "floor_KiB".
class BenchTable final : public benchmark::ConsoleReporter {
  public:
    // Registers a benchmark and its row; rows are printed in the order they were added.
    benchmark::internal::Benchmark* add(const std::string& name, const std::string& what, Unit unit,
                                        Target target,
                                        std::function<void(benchmark::State&)> function);

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct Row {
        std::string name;
        std::string what;
        Unit unit;
        Target target;
    };
    struct Figures {
        double value = 0;
        double floor = 0;
        double ratio = 0;
        std::string error;
    };

    void printRow(const Row& row, const Figures& figures) const;

    std::vector<Row> rows_;
    std::map<std::string, Figures> figures_;
};

} // namespace bench
