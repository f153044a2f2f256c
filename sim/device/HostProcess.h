#pragma once

#include <support/SignalCleanup.h>
#include <support/StackFrame.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>

namespace sim {

class HostLauncher;

// One simulated process, a halvio-host child. Requests and answers travel on a socket of their
// own, so nothing a loaded library prints can be taken for an answer; what the process prints on
// its standard output and error comes back on a pipe as its console, one line at a time. A
// process that dies closes its end and the device is told; one that does not answer in time is
// killed as hung. A process that a fatal signal struck says so and waits; its stack is read
// then (CrashStack.h) before it is let die. No process outlives the halvio that started it.
class HostProcess final {
  public:
    using Clock = std::chrono::steady_clock;
    using ConsoleLine = std::function<void(const std::string& line)>;

    // A process started for a debugger waits for one to attach before it serves a request. One
    // that is not is started by the launcher when one is given and it can, else forked anew.
    HostProcess(std::string name, const std::string& executable, const std::string& role,
                ConsoleLine onConsole, bool waitForDebugger = false,
                HostLauncher* launcher = nullptr);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    const std::string& name() const { return name_; }
    bool running() const { return pid_ > 0; }
    // Whether the process was killed for not answering a request in time.
    bool hung() const { return hung_; }
    // How the process ended, once it has: "exited with status 1", "killed by signal 11".
    const std::string& ending() const { return ending_; }
    pid_t pid() const { return pid_; }
    // The stack of the thread a fatal signal struck, once one has; empty when none did, or when
    // it could not be read, which `stackError` then says why.
    const Stack& stack() const { return stack_; }
    const std::string& stackError() const { return stackError_; }

    // Sends one request and waits up to the limit for its answer; nothing when the process died
    // or hung meanwhile.
    std::optional<nlohmann::json> request(const nlohmann::json& message, Clock::duration limit);
    void stop();

  private:
    enum class Received { line, closed, late };

    Received receiveLine(std::string& line, Clock::time_point deadline);
    void readStack(const nlohmann::json& notice);
    void readConsole();
    void showConsoleLines();
    void finish(Clock::time_point deadline);
    void recordEnding(int status);
    void closeConsole();

    std::string name_;
    ConsoleLine onConsole_;
    pid_t pid_ = -1;
    SignalCleanup::Entry stopped_; // killed with halvio's signal, until it is reaped
    int pidfd_ = -1; // readable once the process has ended; none on a kernel without it
    int socket_ = -1;
    int console_ = -1;
    std::string received_; // protocol bytes that are not yet a whole line
    std::string printed_;  // console bytes that are not yet a whole line
    bool hung_ = false;
    std::string ending_;
    Stack stack_;
    std::string stackError_;
};

} // namespace sim
