// A fresh SpringBoard-like process that loads one library, as Substrate would, and reports on
// standard output how long the load took (the library's initialisers included), what it added
// to the process's private dirty memory and proportional set size, from the kernel's own count,
// and the minor page faults it took. With --reads, it reads a list file twice instead and
// reports the same for each read: what a first read costs in a fresh process beyond the next.
// Usage: startup_probe DEVICE_ROOT LIBRARY | startup_probe DEVICE_ROOT --reads DEVICE_PATH
#include <CoreFoundation/CFBase.h>
#include <Device/Device.h>
#include <Foundation/NSDictionary.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace {

struct Memory {
    long privateDirtyKiB = 0;
    long pssKiB = 0;
};

// Lines of the form "Private_Dirty:   123 kB", after one naming the range.
Memory memory() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    Memory found;
    std::string line;
    while (std::getline(rollup, line)) {
        std::istringstream fields(line);
        std::string name;
        long kiB = 0;
        if (!(fields >> name >> kiB))
            continue;
        if (name == "Private_Dirty:")
            found.privateDirtyKiB = kiB;
        else if (name == "Pss:")
            found.pssKiB = kiB;
    }
    return found;
}

long minorFaults() {
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Times one piece of work and prints its seconds, memory and faults on a line.
template <typename Work> void report(Work&& work) {
    const Memory before = memory();
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    const long faults = minorFaults() - faultsBefore;
    const Memory after = memory();
    std::printf("%.9f %ld %ld %ld\n", std::chrono::duration<double>(end - start).count(),
                after.privateDirtyKiB - before.privateDirtyKiB, after.pssKiB - before.pssKiB,
                faults);
}

} // namespace

int main(int argc, char** argv) {
    const bool reads = argc == 4 && std::string_view(argv[2]) == "--reads";
    if (argc != 3 && !reads) {
        std::fprintf(stderr, "usage: startup_probe DEVICE_ROOT LIBRARY | startup_probe "
                             "DEVICE_ROOT --reads DEVICE_PATH\n");
        return 2;
    }
    // The frameworks are loaded with the process, as SpringBoard's are, so that they take the
    // profile in before any library is loaded; the tweak's load then binds to them.
    const platform::DeviceProfile profile;
    platform::Device::configure(argv[1], profile);
    if (kCFCoreFoundationVersionNumber != profile.cfVersion) {
        std::fprintf(stderr, "the frameworks did not take the device profile in\n");
        return 1;
    }
    if (reads) {
        for (int read = 0; read < 2; ++read)
            report([&] {
                if (!NSDictionary::dictionaryWithContentsOfFile(argv[3]))
                    std::_Exit(1);
            });
    } else {
        report([&] {
            if (!::dlopen(argv[2], RTLD_NOW | RTLD_LOCAL)) {
                std::fprintf(stderr, "%s\n", ::dlerror());
                std::_Exit(1);
            }
        });
    }
    std::fflush(stdout);
    // As SpringBoard would, the library stays loaded until the process ends.
    std::_Exit(0);
}
