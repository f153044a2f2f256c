#include <support/SignalCleanup.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSignals[] = {SIGTERM, SIGINT};
// How long a process killed outright is waited for.
constexpr auto kKillWait = std::chrono::seconds(2);

struct Process {
    pid_t pid;
    int handle; // a descriptor of the process (pidfd), or -1 where the kernel gives none
    std::chrono::milliseconds grace;
};

struct Registry {
    std::mutex mutex;
    int next = 1;
    std::map<int, std::function<void(int)>> words;
    std::map<int, Process> processes;
    std::map<int, std::filesystem::path> folders;
};

// Never destroyed: the watching thread may need it while the process exits.
Registry& registry() {
    static auto* registry = new Registry;
    return *registry;
}

// The handler may only write: the watching thread does the rest outside the signal.
int wakeFd[2] = {-1, -1};
pid_t watchingProcess = 0;

void onSignal(int signal) {
    // A child between its fork and its exec has the handler too; it ends as it would have.
    if (::getpid() != watchingProcess) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(wakeFd[1], &number, 1);
}

void send(const Process& process, int signal) {
    if (process.handle < 0 ||
        ::syscall(SYS_pidfd_send_signal, process.handle, signal, nullptr, 0) != 0)
        ::kill(process.pid, signal);
}

// Waits until each of the processes has ended, or the deadline; those still there then.
std::vector<Process> waitUntilGone(std::vector<Process> processes, Clock::time_point deadline) {
    while (!processes.empty() && Clock::now() < deadline) {
        std::vector<pollfd> ends;
        for (const auto& process : processes)
            ends.push_back({process.handle, POLLIN, 0});
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (::poll(ends.data(), ends.size(), static_cast<int>(left.count())) < 0)
            break;
        std::vector<Process> running;
        for (std::size_t i = 0; i < processes.size(); ++i)
            if (processes[i].handle >= 0 && ends[i].revents == 0)
                running.push_back(processes[i]);
        processes = std::move(running);
    }
    return processes;
}

// What the signal sets off, with every registration held still; it ends the process.
[[noreturn]] void clearAway(int signal) {
    auto& held = registry();
    held.mutex.lock(); // kept: nothing registers or leaves from here on
    for (auto& [id, say] : held.words)
        say(signal);
    std::vector<Process> graced, killed;
    auto graceEnds = Clock::now();
    for (const auto& [id, process] : held.processes) {
        send(process, process.grace.count() > 0 ? SIGTERM : SIGKILL);
        (process.grace.count() > 0 ? graced : killed).push_back(process);
        graceEnds = std::max(graceEnds, Clock::now() + process.grace);
    }
    for (const auto& late : waitUntilGone(std::move(graced), graceEnds)) {
        send(late, SIGKILL);
        killed.push_back(late);
    }
    waitUntilGone(std::move(killed), Clock::now() + kKillWait);
    for (const auto& [id, folder] : held.folders) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    ::_exit(128 + signal);
}

void watchSignals() {
    for (unsigned char signal = 0;;) {
        const ssize_t got = ::read(wakeFd[0], &signal, 1);
        if (got == 1)
            clearAway(signal);
        if (got == 0 || (got < 0 && errno != EINTR))
            return;
    }
}

int add(const std::function<void(Registry&, int)>& put) {
    SignalCleanup::watch();
    auto& held = registry();
    std::lock_guard lock(held.mutex);
    const int id = held.next++;
    put(held, id);
    return id;
}

} // namespace

void SignalCleanup::watch() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(wakeFd, O_CLOEXEC) != 0)
            return;
        watchingProcess = ::getpid();
        std::thread(watchSignals).detach();
        struct sigaction action = {};
        action.sa_handler = onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals)
            ::sigaction(signal, &action, nullptr);
    });
}

SignalCleanup::Entry SignalCleanup::removeFolder(std::filesystem::path folder) {
    return Entry(add([&](Registry& held, int id) { held.folders[id] = std::move(folder); }));
}

SignalCleanup::Entry SignalCleanup::stopProcess(pid_t pid, std::chrono::milliseconds grace) {
    // Signalled and waited for through its descriptor, which names it alone even once its pid is
    // reaped and given again.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return Entry(add([&](Registry& held, int id) { held.processes[id] = {pid, handle, grace}; }));
}

SignalCleanup::Entry SignalCleanup::sayLast(std::function<void(int signal)> words) {
    return Entry(add([&](Registry& held, int id) { held.words[id] = std::move(words); }));
}

SignalCleanup::Entry::~Entry() {
    if (id_ == 0)
        return;
    auto& held = registry();
    std::lock_guard lock(held.mutex);
    held.words.erase(id_);
    held.folders.erase(id_);
    if (auto process = held.processes.find(id_); process != held.processes.end()) {
        if (process->second.handle >= 0)
            ::close(process->second.handle);
        held.processes.erase(process);
    }
}

SignalCleanup::Entry& SignalCleanup::Entry::operator=(Entry&& other) noexcept {
    // The registration held so far goes with a temporary.
    if (this != &other)
        Entry gone(std::exchange(id_, std::exchange(other.id_, 0)));
    return *this;
}

} // namespace sim
