#include <host/CrashReport.h>
#include <host/DebuggerWait.h>
#include <host/HostLaunches.h>
#include <host/HostProtocol.h>
#include <host/SettingsRole.h>
#include <host/SpringBoardRole.h>

#include <Device/SystemLog.h>

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>

namespace {

int serve(const std::string& role, bool waitForDebugger) {
    sim::reportCrashesTo(sim::kProtocolDescriptor);
    if (waitForDebugger)
        sim::waitForDebugger();
    // Line by line, as on a terminal, so the console shows a print when it is made.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    platform::SystemLog::setProcessName(role == "springboard" ? "SpringBoard" : "Settings");
    sim::HostProtocol protocol;
    if (role == "springboard")
        sim::addSpringBoardRequests(protocol);
    else
        sim::addSettingsRequests(protocol);
    return protocol.serve(sim::kProtocolDescriptor);
}

} // namespace

// A simulated process of the device, driven by halvio over the protocol descriptor it was given;
// or, as "launcher", the process that forks them for halvio, ready.
int main(int argc, char** argv) {
    const std::string role = argc >= 2 ? argv[1] : "";
    const bool waitForDebugger = argc == 3 && std::string(argv[2]) == "--wait-for-debugger";
    if ((role != "springboard" && role != "settings" && role != "launcher") ||
        (argc == 3 && (!waitForDebugger || role == "launcher")) || argc > 3) {
        std::cerr << "usage: halvio-host springboard|settings [--wait-for-debugger] | launcher\n";
        return 2;
    }
    if (::fcntl(sim::kProtocolDescriptor, F_GETFD) < 0) {
        std::cerr << "halvio-host: no protocol descriptor; halvio starts this program\n";
        return 2;
    }
    if (role == "launcher")
        return sim::serveLaunches(sim::kProtocolDescriptor, [](const std::string& launched) {
            return launched == "springboard" || launched == "settings" ? serve(launched, false) : 2;
        });
    return serve(role, waitForDebugger);
}
