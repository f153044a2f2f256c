// Start-up of the tweak library in a fresh SpringBoard, against loading an empty library the same
// way, and the resident memory each adds. Every iteration forks a child that has loaded neither.
#include "BenchDevice.h"

#include <Device/FileLayer.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Loading {
    double seconds = -1;
    long addedKiB = 0;
};

// Resident memory from the kernel's own count, in KiB.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// dlopen runs the library's static initialisers, which for the tweak is its whole start-up.
[[noreturn]] void loadAndReport(const std::string& library, int out) {
    Loading loading;
    const long before = residentKiB();
    auto start = std::chrono::steady_clock::now();
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto end = std::chrono::steady_clock::now();
    if (handle) {
        loading.seconds = std::chrono::duration<double>(end - start).count();
        loading.addedKiB = residentKiB() - before;
    }
    bool sent = ::write(out, &loading, sizeof loading) == sizeof loading;
    ::_exit(sent ? 0 : 1);
}

Loading loadInFreshProcess(const std::string& library) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        loadAndReport(library, channel[1]);
    }
    ::close(channel[1]);
    Loading loading;
    if (child < 0 || ::read(channel[0], &loading, sizeof loading) != sizeof loading)
        loading = {};
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return loading;
}

void BM_StartUp(benchmark::State& state, const std::string& library) {
    long addedKiB = 0;
    for (auto _ : state) {
        auto loading = loadInFreshProcess(library);
        if (loading.seconds < 0) {
            state.SkipWithError(("cannot load " + library).c_str());
            return;
        }
        state.SetIterationTime(loading.seconds);
        addedKiB += loading.addedKiB;
    }
    state.counters["added_KiB"] =
        static_cast<double>(addedKiB) / static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    bench::makeDevice();
    bench::writeSettings(PropertyList::Format::Binary);
    auto tweak = platform::FileLayer::hostPath(bench::kTweakLibrary);
    if (!tweak) {
        std::fprintf(stderr, "the tweak library is not installed\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_StartUp/tweak", BM_StartUp, tweak->string())->UseManualTime();
    benchmark::RegisterBenchmark("BM_StartUp/empty", BM_StartUp, std::string(HALVIO_EMPTY_LIBRARY))
        ->UseManualTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
