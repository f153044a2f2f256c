#include <host/DebuggerWait.h>

#include <script/NumberWord.h>

#include <chrono>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <thread>

namespace sim {
namespace {

// The process that traces this one, from the kernel's own account; 0 for none.
long tracer() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("TracerPid:"))
            return parseDecimal<long>(line.substr(line.find_first_not_of(" \t", 10))).value_or(0);
    return 0;
}

} // namespace

void waitForDebugger() {
    // Yama's ptrace_scope 1 lets only an ancestor attach; this lets the user's debugger too. It
    // fails, harmlessly, where Yama is not there to ask.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    while (tracer() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace sim
