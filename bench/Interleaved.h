#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// A subject and its floor timed in turns, one call of each per iteration and first one then the
// other leading, so that both meet the same moments of a shared, noisy machine. The subject's
// time is the benchmark's own (manual) time; the floor's time and the ratio between the two are
// counters, of which the repetitions' medians go into the table.
class Interleaved final {
  public:
    explicit Interleaved(benchmark::State& state) : state_(state) {}
    Interleaved(const Interleaved&) = delete;
    Interleaved& operator=(const Interleaved&) = delete;

    template <typename Floor, typename Subject> void measure(Floor&& floor, Subject&& subject) {
        measureReported([&] { return timed(floor); }, [&] { return timed(subject); });
    }

    // The same for work that reports its own time in seconds, such as a process that times a
    // load inside itself.
    template <typename Floor, typename Subject>
    void measureReported(Floor&& floor, Subject&& subject) {
        double subjectSeconds = 0;
        if (subjectFirst_) {
            subjectSeconds = subject();
            floorSeconds_ += floor();
        } else {
            floorSeconds_ += floor();
            subjectSeconds = subject();
        }
        subjectFirst_ = !subjectFirst_;
        subjectSeconds_ += subjectSeconds;
        state_.SetIterationTime(subjectSeconds);
    }

    // Sets the counters; call once the timing loop is done.
    void report() {
        state_.counters["floor_us"] =
            benchmark::Counter(floorSeconds_ * 1e6, benchmark::Counter::kAvgIterations);
        state_.counters["ratio"] = floorSeconds_ > 0 ? subjectSeconds_ / floorSeconds_ : 0;
    }

  private:
    template <typename Work> static double timed(Work& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto end = std::chrono::steady_clock::now();
        return std::chrono::duration<double>(end - start).count();
    }

    benchmark::State& state_;
    double floorSeconds_ = 0;
    double subjectSeconds_ = 0;
    bool subjectFirst_ = false;
};

} // namespace bench
