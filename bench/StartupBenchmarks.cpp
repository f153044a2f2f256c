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
#include <sys/wait.h>
#include <unistd.h>

namespace bench {
namespace {

struct Loading {
    double seconds = 0;
    double privateDirtyKiB = 0;
    double pssKiB = 0;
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

// Runs the probe on one library and takes its report.
Loading load(const std::string& library) {
    int channel[2];
    if (::pipe(channel) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    const std::string root = platform::FileLayer::root().string();
    char* arguments[] = {const_cast<char*>(HALVIO_STARTUP_PROBE), const_cast<char*>(root.c_str()),
                         const_cast<char*>(library.c_str()), nullptr};
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, HALVIO_STARTUP_PROBE, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(channel[1]);
    const std::string report = spawned == 0 ? readAll(channel[0]) : "";
    ::close(channel[0]);
    int status = 0;
    if (spawned == 0)
        ::waitpid(child, &status, 0);
    Loading loading;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(report.c_str(), "%lf %lf %lf", &loading.seconds, &loading.privateDirtyKiB,
                    &loading.pssKiB) != 3)
        fail("the start-up probe failed on " + library);
    return loading;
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
    for (auto _ : state)
        timing.measureReported([] { return load(HALVIO_EMPTY_LIBRARY).seconds; },
                               [&] { return load(tweak).seconds; });
    timing.report();
}

// What the tweak's load adds beyond what an empty library's adds, in the same iterations.
void memory(benchmark::State& state, double Loading::*measure) {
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
    table.add("memory/private-dirty",
              "private dirty memory the tweak's load adds, net of an empty library's (floor)",
              Unit::KiB, {0, 192},
              [](benchmark::State& state) { memory(state, &Loading::privateDirtyKiB); });
    table.add("memory/pss",
              "proportional set size the tweak's load adds, net of an empty library's (floor)",
              Unit::KiB, {}, [](benchmark::State& state) { memory(state, &Loading::pssKiB); });
}

} // namespace bench
