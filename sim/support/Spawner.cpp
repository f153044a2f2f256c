#include <support/Spawner.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sim {
namespace {

using Clock = Spawner::Clock;

// A child is given its three standard descriptors and at most this many in all.
constexpr std::size_t kMostDescriptors = 8;
// How often a run past its deadline looks whether its child has ended yet.
constexpr auto kReapInterval = std::chrono::milliseconds(5);

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// Every descriptor from the one given up is closed on exec. Where the kernel cannot do it in one
// call, each is marked in turn, up to the process's limit.
void closeOnExecFrom(int first) {
    if (::close_range(static_cast<unsigned>(first), ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit = {};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    for (rlim_t descriptor = static_cast<rlim_t>(first); descriptor < std::min<rlim_t>(last, 65536);
         ++descriptor)
        ::fcntl(static_cast<int>(descriptor), F_SETFD, FD_CLOEXEC);
}

void closeBoth(int (&ends)[2]) {
    for (int& end : ends)
        if (end >= 0)
            ::close(std::exchange(end, -1));
}

// A pipe whose write end is the child's; both ends close on exec here.
bool openPipe(int (&ends)[2], int& childEnd) {
    if (childEnd != ChildDescriptors::kPipe)
        return true;
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    childEnd = ends[1];
    return true;
}

// Reaps the child. Without a deadline it is waited for; past one it is told to stop (once) and
// killed when the grace has gone by as well.
int reap(pid_t pid, std::optional<Clock::time_point> until, std::chrono::milliseconds grace,
         bool& overTime) {
    int status = 0;
    while (until && ::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() < *until) {
            std::this_thread::sleep_for(kReapInterval);
            continue;
        }
        ::kill(pid, overTime ? SIGKILL : SIGTERM);
        if (overTime)
            until.reset();
        else
            until = Clock::now() + grace;
        overTime = true;
    }
    if (!until)
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    return status;
}

} // namespace

ChildStatus ChildStatus::fromWait(int status) {
    if (WIFSIGNALED(status))
        return {std::nullopt, WTERMSIG(status)};
    return {WEXITSTATUS(status), 0};
}

std::string ChildStatus::text() const {
    if (!exitCode)
        return "killed by signal " + std::to_string(signal);
    return "exited with status " + std::to_string(*exitCode);
}

int ChildStatus::shellCode() const {
    return exitCode ? *exitCode : 128 + signal;
}

bool ChildDescriptors::place() const {
    const std::size_t count = 3 + more.size();
    if (count > kMostDescriptors)
        return false;
    int targets[kMostDescriptors] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};
    int sources[kMostDescriptors] = {input, output, error};
    for (std::size_t i = 3; i < count; ++i) {
        targets[i] = more[i - 3].first;
        sources[i] = more[i - 3].second;
    }
    const int highest = *std::max_element(targets, targets + count);
    int copies[kMostDescriptors];
    for (std::size_t i = 0; i < count; ++i) {
        copies[i] = -1;
        if (sources[i] == kInherit || sources[i] == kOutput)
            continue;
        if (sources[i] < 0 && sources[i] != kNull)
            return false;
        int source = sources[i];
        if (source == kNull)
            source = ::open("/dev/null", (i == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        copies[i] = source < 0 ? -1 : ::fcntl(source, F_DUPFD_CLOEXEC, highest + 1);
        if (sources[i] == kNull && source >= 0)
            ::close(source);
        if (copies[i] < 0)
            return false;
    }
    for (std::size_t i = 0; i < count; ++i)
        if (copies[i] >= 0 && ::dup2(copies[i], targets[i]) < 0)
            return false;
    if (error == kOutput && ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (copies[i] >= 0)
            ::close(copies[i]);
    closeOnExecFrom(STDERR_FILENO + 1);
    for (std::size_t i = 3; i < count; ++i)
        if (::fcntl(targets[i], F_SETFD, 0) != 0)
            return false;
    return true;
}

bool Spawner::becomeChild(const ChildDescriptors& descriptors, pid_t parent) {
    // The parent-death signal comes when the thread that forked ends; the parent may have gone
    // before it was asked for, which leaves this child to another.
    return ::prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && ::getppid() == parent && descriptors.place();
}

platform::ErrorOr<Spawner::Started> Spawner::start(const Spec& spec) {
    std::vector<std::string> words = spec.arguments;
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    // The child tells of an exec that failed on a pipe that its exec closes; its end is put
    // above every number the child's descriptors go to, so that none is placed over it.
    int report[2];
    if (argv.size() < 2 || ::pipe2(report, O_CLOEXEC) != 0)
        return platform::Error{std::strerror(argv.size() < 2 ? EINVAL : errno)};
    int highest = STDERR_FILENO;
    for (const auto& [number, source] : spec.descriptors.more)
        highest = std::max(highest, number);
    if (const int above = ::fcntl(report[1], F_DUPFD_CLOEXEC, highest + 1); above >= 0) {
        ::close(report[1]);
        report[1] = above;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (becomeChild(spec.descriptors, parent)) {
            if (spec.searchPath)
                ::execvp(argv[0], argv.data());
            else
                ::execv(argv[0], argv.data());
            const int failed = errno;
            [[maybe_unused]] auto told = ::write(report[1], &failed, sizeof failed);
            [[maybe_unused]] auto written =
                ::write(STDERR_FILENO, spec.cannotRun.data(), spec.cannotRun.size());
        }
        ::_exit(127);
    }
    const int forkError = errno;
    ::close(report[1]);
    Started started{pid, 0};
    if (pid > 0) {
        ssize_t count;
        while ((count = ::read(report[0], &started.execError, sizeof started.execError)) < 0 &&
               errno == EINTR) {
        }
        if (count != sizeof started.execError)
            started.execError = 0;
    }
    ::close(report[0]);
    if (pid < 0)
        return platform::Error{std::strerror(forkError)};
    return started;
}

platform::ErrorOr<Spawner::Ending> Spawner::run(const Spec& given, const Run& how) {
    Spec spec = given;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if (!openPipe(out, spec.descriptors.output) || !openPipe(err, spec.descriptors.error)) {
        const int failed = errno;
        closeBoth(out);
        return platform::Error{std::strerror(failed)};
    }
    auto started = start(spec);
    for (int* ends : {out, err})
        if (ends[1] >= 0)
            ::close(std::exchange(ends[1], -1));
    if (!started) {
        closeBoth(out);
        closeBoth(err);
        return platform::Error{started.error()};
    }
    const pid_t pid = started->pid;
    if (how.onStart)
        how.onStart(pid);
    Ending ending;
    ending.execError = started->execError;
    auto until = how.deadline;
    pollfd watched[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {how.stop, POLLIN, 0}};
    while (watched[0].fd >= 0 || watched[1].fd >= 0) {
        const int ready = ::poll(watched, 3, until ? millisecondsUntil(*until) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (ready == 0 && ending.overTime))
            break;
        if (ready == 0) {
            // Asked to stop first: a halvio so stopped ends its trace at the line it was on and
            // clears away what it left, which a kill would leave behind.
            ending.overTime = true;
            ::kill(pid, SIGTERM);
            until = Clock::now() + how.grace;
            continue;
        }
        if (watched[2].revents != 0) {
            ::kill(pid, SIGTERM);
            ending.stopped = true;
            watched[2].fd = -1;
        }
        for (int stream = 0; stream < 2; ++stream) {
            if (watched[stream].fd < 0 || watched[stream].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t count = ::read(watched[stream].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                watched[stream].fd = -1; // closed below
                continue;
            }
            if (how.onOutput)
                how.onOutput(stream + 1, std::string_view(buffer, static_cast<std::size_t>(count)));
        }
    }
    closeBoth(out);
    closeBoth(err);
    ending.status = ChildStatus::fromWait(reap(pid, until, how.grace, ending.overTime));
    return ending;
}

} // namespace sim
