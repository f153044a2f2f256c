// A fresh SpringBoard-like process that loads one library, as Substrate would, and reports on
// standard output how long the load took (the library's initialisers included) and what it added
// to the process's private dirty memory and proportional set size, from the kernel's own count.
// Usage: startup_probe DEVICE_ROOT LIBRARY
#include <CoreFoundation/CFBase.h>
#include <Device/Device.h>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <string>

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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: startup_probe DEVICE_ROOT LIBRARY\n");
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
    const Memory before = memory();
    const auto start = std::chrono::steady_clock::now();
    void* handle = ::dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
    const auto end = std::chrono::steady_clock::now();
    if (!handle) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 1;
    }
    const Memory after = memory();
    std::printf("%.9f %ld %ld\n", std::chrono::duration<double>(end - start).count(),
                after.privateDirtyKiB - before.privateDirtyKiB, after.pssKiB - before.pssKiB);
    std::fflush(stdout);
    // As SpringBoard would, the library stays loaded until the process ends.
    std::_Exit(0);
}
