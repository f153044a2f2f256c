#include <device/HostProcess.h>

#include <device/CrashStack.h>
#include <device/HostLauncher.h>
#include <protocol/HostDescriptors.h>
#include <protocol/HostRequests.h>
#include <protocol/SocketSend.h>
#include <support/Spawner.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {
namespace {

using namespace std::chrono_literals;

// A console line longer than this is shown in pieces rather than held without end.
constexpr std::size_t kLongestConsoleLine = 64 * 1024;
// Reads of the console in one go, so that a process printing without pause cannot keep
// halvio from looking at the clock.
constexpr int kConsoleReadsAtOnce = 64;
// How long a process asked to quit has before it is killed.
constexpr auto kQuitGrace = 2s;

int millisecondsUntil(HostProcess::Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - HostProcess::Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

} // namespace

HostProcess::HostProcess(std::string name, const std::string& executable, const std::string& role,
                         ConsoleLine onConsole, bool waitForDebugger, HostLauncher* launcher)
    : name_(std::move(name)), onConsole_(std::move(onConsole)) {
    int protocol[2], console[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, protocol) != 0) {
        ending_ = std::string("could not start: ") + std::strerror(errno);
        return;
    }
    if (::pipe2(console, O_CLOEXEC) != 0) {
        ending_ = std::string("could not start: ") + std::strerror(errno);
        ::close(protocol[0]);
        ::close(protocol[1]);
        return;
    }
    std::vector<std::string> arguments = {executable, role};
    if (waitForDebugger)
        arguments.push_back("--wait-for-debugger");
    auto launched = launcher && !waitForDebugger ? launcher->launch(role, protocol[1], console[1])
                                                 : std::nullopt;
    if (launched) {
        pid_ = *launched;
    } else if (auto started =
                   Spawner::start({arguments, false, hostDescriptors(protocol[1], console[1]),
                                   "cannot start the host program\n"})) {
        pid_ = started->pid;
    } else {
        ending_ = "could not start: " + started.error();
    }
    if (pid_ > 0)
        stopped_ = SignalCleanup::stopProcess(pid_);
    ::close(protocol[1]);
    ::close(console[1]);
    if (pid_ > 0)
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    socket_ = protocol[0];
    console_ = console[0];
    ::fcntl(console_, F_SETFL, O_NONBLOCK);
}

HostProcess::~HostProcess() {
    stop();
    ::close(socket_);
    closeConsole();
}

std::optional<nlohmann::json> HostProcess::request(const nlohmann::json& message,
                                                   Clock::duration limit) {
    if (!running())
        return std::nullopt;
    auto deadline = Clock::now() + limit;
    std::string line;
    auto received =
        sendAll(socket_, message.dump() + "\n") ? receiveLine(line, deadline) : Received::closed;
    while (received == Received::line) {
        auto reply = nlohmann::json::parse(line, nullptr, false);
        if (reply.is_discarded())
            break;
        if (!reply.is_object() || !reply.contains(kCrashNotice))
            return reply;
        readStack(reply.at(kCrashNotice));
        // It now dies by its signal, and has the whole limit again to do so.
        deadline = Clock::now() + limit;
        received = receiveLine(line, deadline);
    }
    if (received != Received::closed)
        ::kill(pid_, SIGKILL);
    hung_ = received == Received::late;
    // A process that closed its end is on its way out; it gets the time left to finish.
    finish(received == Received::closed ? Clock::now() + limit : Clock::now());
    if (hung_)
        ending_ = "hung, and was killed";
    return std::nullopt;
}

// Waits for one whole line on the protocol socket, showing the console as it comes meanwhile.
HostProcess::Received HostProcess::receiveLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
        if (auto end = received_.find('\n'); end != std::string::npos) {
            line = received_.substr(0, end);
            received_.erase(0, end + 1);
            // What the process printed before it answered is in the pipe by now.
            readConsole();
            return Received::line;
        }
        pollfd ready[] = {{socket_, POLLIN, 0}, {console_, POLLIN, 0}};
        int count = ::poll(ready, 2, millisecondsUntil(deadline));
        if (count < 0 && errno != EINTR)
            return Received::closed;
        if (ready[1].revents != 0)
            readConsole();
        if (ready[0].revents != 0) {
            char buffer[4096];
            ssize_t read = ::read(socket_, buffer, sizeof buffer);
            if (read == 0 || (read < 0 && errno != EINTR && errno != EAGAIN))
                return Received::closed;
            if (read > 0)
                received_.append(buffer, static_cast<std::size_t>(read));
        } else if (count == 0 && Clock::now() >= deadline) {
            return Received::late;
        }
    }
}

// The thread the notice names is stopped in its signal handler: its stack is read from outside,
// and then it is let go, to die by its signal. tgkill reaches the thread only if it is one of
// this process's.
void HostProcess::readStack(const nlohmann::json& notice) {
    const bool named =
        notice.is_object() && notice.contains("thread") && notice.at("thread").is_number_integer();
    const pid_t thread = named ? notice.at("thread").get<pid_t>() : pid_;
    auto stack = readCrashedThread(pid_, thread);
    if (stack)
        stack_ = stack.releaseValue();
    else
        stackError_ = stack.error();
    ::syscall(SYS_tgkill, pid_, thread, SIGCONT);
}

void HostProcess::readConsole() {
    char buffer[4096];
    for (int reads = 0; console_ >= 0 && reads < kConsoleReadsAtOnce; ++reads) {
        ssize_t count = ::read(console_, buffer, sizeof buffer);
        if (count > 0) {
            printed_.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            closeConsole();
        break;
    }
    showConsoleLines();
}

void HostProcess::showConsoleLines() {
    std::size_t start = 0;
    for (;;) {
        auto end = printed_.find('\n', start);
        if (end == std::string::npos && printed_.size() - start < kLongestConsoleLine)
            break;
        end = std::min(end, start + kLongestConsoleLine);
        onConsole_(printed_.substr(start, end - start));
        start = end + (end < printed_.size() && printed_[end] == '\n' ? 1 : 0);
    }
    printed_.erase(0, start);
}

// Waits for the process to end until the deadline, then kills it; either way it is reaped and
// what it printed to the last is shown.
void HostProcess::finish(Clock::time_point deadline) {
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
        // The process's descriptor wakes the wait the moment it ends, where the kernel has one.
        pollfd ready[] = {{console_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
        if (::poll(ready, 2, millisecondsUntil(std::min(deadline, Clock::now() + 10ms))) > 0 &&
            ready[0].revents != 0)
            readConsole();
    }
    if (ended == 0) {
        ::kill(pid_, SIGKILL);
        while ((ended = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
        }
    }
    if (ended == pid_)
        recordEnding(status);
    pid_ = -1;
    stopped_ = {};
    if (pidfd_ >= 0)
        ::close(pidfd_);
    pidfd_ = -1;
    ::close(socket_);
    socket_ = -1;
    readConsole();
    closeConsole();
}

void HostProcess::recordEnding(int status) {
    ending_ = ChildStatus::fromWait(status).text();
}

// A last line without its newline is shown as it is.
void HostProcess::closeConsole() {
    if (console_ < 0)
        return;
    ::close(console_);
    console_ = -1;
    if (!printed_.empty())
        onConsole_(printed_);
    printed_.clear();
}

// Asks the process to quit, so that it ends as a process does (and a leak checker in it gets
// to run); one that has not ended in time is killed.
void HostProcess::stop() {
    if (!running())
        return;
    static const std::string quit = "{\"cmd\":\"quit\"}\n";
    finish(Clock::now() + (sendAll(socket_, quit) ? kQuitGrace : Clock::duration::zero()));
}

} // namespace sim
