#include <support/ChildProcess.h>

#include <support/SignalCleanup.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of the output: a line of standard output longer than this is not a report's, and
// of standard error only the end is shown.
constexpr std::size_t kLongestLine = 16 * 1024 * 1024;
constexpr std::size_t kErrorTail = 16 * 1024;
// How long a run past its limit, or one halvio is stopped meanwhile, has to stop of itself.
constexpr std::chrono::milliseconds kStopGrace = std::chrono::seconds(5);

// The child's side of the fork, up to exec: only calls that are safe between fork and exec.
[[noreturn]] void becomeChild(char* const argv[], pid_t parent, int out, int err) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0)
        ::_exit(127);
    ::execv(argv[0], argv);
    ::_exit(127);
}

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// Standard output, of which the last whole line is kept.
void takeOutput(std::string& pending, std::string& lastLine, const char* data, std::size_t size) {
    pending.append(data, size);
    auto end = pending.rfind('\n');
    if (end != std::string::npos) {
        auto start = end == 0 ? std::string::npos : pending.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        if (end > start)
            lastLine = pending.substr(start, end - start);
        pending.erase(0, end + 1);
    }
    if (pending.size() > kLongestLine)
        pending.clear();
}

void takeError(std::string& text, const char* data, std::size_t size) {
    text.append(data, size);
    if (text.size() > 2 * kErrorTail)
        text.erase(0, text.size() - kErrorTail);
}

// Reads both pipes until the child closes them or the deadline passes; false at the deadline.
bool readOutput(int out, int err, Clock::time_point deadline, ChildProcess::Ending& ending) {
    std::string pending;
    pollfd pipes[] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    while (pipes[0].fd >= 0 || pipes[1].fd >= 0) {
        int ready = ::poll(pipes, 2, millisecondsUntil(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        for (int i = 0; i < 2; ++i) {
            if (pipes[i].fd < 0 || pipes[i].revents == 0)
                continue;
            char buffer[65536];
            ssize_t count = ::read(pipes[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                pipes[i].fd = -1; // the descriptor is closed by the caller
                continue;
            }
            if (i == 0)
                takeOutput(pending, ending.lastLine, buffer, static_cast<std::size_t>(count));
            else
                takeError(ending.errorText, buffer, static_cast<std::size_t>(count));
        }
    }
    return true;
}

// Reaps the child, killing it first when it has not ended by the deadline.
int reap(pid_t pid, Clock::time_point deadline, bool& overTime) {
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            overTime = true;
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

} // namespace

ChildProcess::Ending ChildProcess::run(const std::vector<std::string>& arguments,
                                       std::chrono::duration<double> limit) {
    Ending ending;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(limit);
    std::vector<std::string> words = arguments;
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ending.startError = std::strerror(errno);
        return ending;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ending.startError = std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return ending;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0)
        becomeChild(argv.data(), parent, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ending.startError = std::strerror(errno);
    } else {
        const auto stopped = SignalCleanup::stopProcess(pid, kStopGrace);
        ending.overTime = !readOutput(out[0], err[0], deadline, ending);
        auto killAt = deadline;
        if (ending.overTime) {
            // Asked to stop first: a halvio so stopped ends its trace at the line it was on and
            // clears away what it left, which a kill would leave behind.
            ::kill(pid, SIGTERM);
            killAt = Clock::now() + kStopGrace;
            readOutput(out[0], err[0], killAt, ending);
        }
        int status = reap(pid, killAt, ending.overTime);
        if (WIFEXITED(status) && !ending.overTime)
            ending.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            ending.signal = WTERMSIG(status);
    }
    ::close(out[0]);
    ::close(err[0]);
    ending.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return ending;
}

} // namespace sim
