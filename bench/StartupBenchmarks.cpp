// Start-up of the tweak library in a fresh SpringBoard-like process, against loading an empty
// library the same way, and the memory each load adds. Every load is its own process, started
// afresh (fork and exec), so that it inherits nothing this process has loaded or touched.
#include "BenchDevice.h"
#include "Benchmarks.h"
#include "Interleaved.h"

#include <Device/FileLayer.h>

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {
namespace {

struct Loading {
    double seconds = 0;
    double privateDirtyKiB = 0;
    double pssKiB = 0;
    double minorFaults = 0;
};

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    std::exit(1);
}

std::string readAll(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Runs the probe with these arguments after the device root and takes its report, a line per
// piece of work it timed.
std::vector<Loading> probe(std::vector<std::string> words) {
    int channel[2];
    if (::pipe(channel) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    words.insert(words.begin(), {HALVIO_STARTUP_PROBE, platform::FileLayer::root().string()});
    std::vector<char*> arguments;
    for (auto& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, HALVIO_STARTUP_PROBE, &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    const std::string report = spawned == 0 ? readAll(channel[0]) : "";
    ::close(channel[0]);
    int status = 0;
    if (spawned == 0)
        ::waitpid(child, &status, 0);
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the start-up probe failed on " + words.back());
    std::vector<Loading> lines;
    std::istringstream text(report);
    for (Loading loading; text >> loading.seconds >> loading.privateDirtyKiB >> loading.pssKiB >>
                          loading.minorFaults;)
        lines.push_back(loading);
    if (lines.empty())
        fail("the start-up probe reported nothing on " + words.back());
    return lines;
}

Loading load(const std::string& library) {
    return probe({library}).front();
}

std::string tweakLibrary() {
    auto path = platform::FileLayer::hostPath(kTweakLibrary);
    if (!path)
        fail("the tweak library is not installed");
    return path->string();
}

// The libraries' initialisers run inside dlopen: for the tweak, that is its whole start-up, with
// the settings file a user with a hundred listed applications has.
void startUp(benchmark::State& state) {
    writeSettings(platform::PropertyList::Format::Binary);
    const std::string tweak = tweakLibrary();
    Interleaved timing(state);
    double tweakFaults = 0, emptyFaults = 0;
    for (auto _ : state)
        timing.measureReported(
            [&] {
                const Loading empty = load(HALVIO_EMPTY_LIBRARY);
                emptyFaults += empty.minorFaults;
                return empty.seconds;
            },
            [&] {
                const Loading loaded = load(tweak);
                tweakFaults += loaded.minorFaults;
                return loaded.seconds;
            });
    timing.report();
    state.counters["faults"] = benchmark::Counter(tweakFaults, benchmark::Counter::kAvgIterations);
    state.counters["floor_faults"] =
        benchmark::Counter(emptyFaults, benchmark::Counter::kAvgIterations);
}

// The first read of the settings file in a fresh process, against the second in the same
// process, which finds the same bytes: what a first read pays for the code and memory it meets
// for the first time.
void firstRead(benchmark::State& state) {
    writeSettings(platform::PropertyList::Format::Binary);
    double firstFaults = 0, secondFaults = 0;
    Interleaved timing(state);
    for (auto _ : state) {
        const auto reads = probe({"--reads", kSettingsFile});
        if (reads.size() != 2)
            fail("the start-up probe did not read twice");
        firstFaults += reads[0].minorFaults;
        secondFaults += reads[1].minorFaults;
        timing.measureReported([&] { return reads[1].seconds; }, [&] { return reads[0].seconds; });
    }
    timing.report();
    state.counters["faults"] = benchmark::Counter(firstFaults, benchmark::Counter::kAvgIterations);
    state.counters["floor_faults"] =
        benchmark::Counter(secondFaults, benchmark::Counter::kAvgIterations);
}

// One of a load's memory figures.
using Measure = double Loading::*;

// What the tweak's load adds beyond what an empty library's adds, in the same iterations.
void memory(benchmark::State& state, Measure measure) {
    writeSettings(platform::PropertyList::Format::Binary);
    const std::string tweak = tweakLibrary();
    double tweakKiB = 0, emptyKiB = 0;
    for (auto _ : state) {
        tweakKiB += load(tweak).*measure;
        emptyKiB += load(HALVIO_EMPTY_LIBRARY).*measure;
    }
    state.counters["KiB"] =
        benchmark::Counter(tweakKiB - emptyKiB, benchmark::Counter::kAvgIterations);
    state.counters["floor_KiB"] = benchmark::Counter(emptyKiB, benchmark::Counter::kAvgIterations);
}

} // namespace

void addStartupBenchmarks(BenchTable& table) {
    table.add("start-up",
              "start-up: dlopen of the tweak with its initialisers in a fresh process; floor: an "
              "empty library loaded the same way",
              Unit::Microseconds, {2.5, 0}, startUp);
    table.add("start-up/first-read",
              "the first settings read (binary, " + std::to_string(kListedApplications) +
                  " keys) in a fresh process; floor: the second read there",
              Unit::Microseconds, {}, firstRead);
    table.add("memory/private-dirty",
              "private dirty memory the tweak's load adds, net of an empty library's (floor)",
              Unit::KiB, {0, 64},
              [](benchmark::State& state) { memory(state, &Loading::privateDirtyKiB); });
    table.add("memory/pss",
              "proportional set size the tweak's load adds, net of an empty library's (floor)",
              Unit::KiB, {}, [](benchmark::State& state) { memory(state, &Loading::pssKiB); });
}

} // namespace bench
