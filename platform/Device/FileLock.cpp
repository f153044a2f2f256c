#include <Device/FileLock.h>

#include <Device/FileLayer.h>
#include <Device/SystemLog.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::chrono::microseconds kPollInterval{500};
// A process that takes the lock again at once after letting it go would keep it from every
// waiter, which tries only once a poll interval: it leaves them this long for a turn first.
constexpr std::chrono::microseconds kTurn = 2 * kPollInterval;

using SteadyClock = std::chrono::steady_clock;

std::atomic<SteadyClock::rep>& lastRelease() {
    static std::atomic<SteadyClock::rep> at{0};
    return at;
}

void leaveWaitersATurn() {
    const auto since = SteadyClock::now() - SteadyClock::time_point(SteadyClock::duration(
                                                lastRelease().load(std::memory_order_relaxed)));
    if (since < kTurn)
        std::this_thread::sleep_for(kTurn - since);
}

std::string folderOf(std::string_view devicePath) {
    const std::size_t slash = devicePath.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? "/"
                                                         : std::string(devicePath.substr(0, slash));
}

// When the folder last changed: every write under the lock ends with a rename into it.
std::chrono::nanoseconds changedAt(int folder) {
    struct stat status = {};
    if (::fstat(folder, &status) != 0)
        return {};
    return std::chrono::seconds(status.st_mtim.tv_sec) +
           std::chrono::nanoseconds(status.st_mtim.tv_nsec);
}

// The process that holds an flock on the folder, as the kernel lists it; 0 when none is found.
pid_t holderOf(int folder) {
    struct stat status = {};
    if (::fstat(folder, &status) != 0)
        return 0;
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(status.st_dev),
                  minor(status.st_dev), static_cast<unsigned long long>(status.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; waiters' lines carry "->".
        std::istringstream fields(line);
        std::string number, kind, mode, access, inode;
        pid_t pid = 0;
        fields >> number >> kind >> mode >> access >> pid >> inode;
        if (kind == "FLOCK" && inode == wanted)
            return pid;
    }
    return 0;
}

// Whether the process is on a processor, waiting for one, or waiting for the disk: anything
// else (asleep, stopped) is a holder that has stalled.
bool isRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const std::size_t name = text.rfind(')');
    if (name == std::string::npos || name + 2 >= text.size())
        return false;
    return text[name + 2] == 'R' || text[name + 2] == 'D';
}

// Why a wait was given up, as the device's log says it; nothing when the lock was had.
using GiveUp = const char*;

// Tries until the holder has changed nothing for the bound and is not running, or one holder
// has kept the lock for the given bound however busy it is, or writers taking turns have kept
// it for kQueueWait. Writers that take turns are waited for, however many there are: the lock
// is not fair, and a stream of short writes, or a holder the machine is slow to schedule, must
// not push a writer past the bound and lose a write. The holder is looked up in /proc/locks,
// whose every read holds up every lock call on the machine, so only every kQuietLooks once the
// folder has been quiet for the bound, and every kBusyLooks before.
GiveUp lockWithin(int folder, std::chrono::milliseconds oneHolderBound) {
    constexpr auto kQuietLooks = std::chrono::milliseconds(10);
    constexpr auto kBusyLooks = std::chrono::milliseconds(100);
    auto lastChange = changedAt(folder);
    const auto start = std::chrono::steady_clock::now();
    auto quietSince = start;
    auto nextLook = start + std::min<std::chrono::milliseconds>(kBusyLooks, oneHolderBound);
    pid_t stalledHolder = 0;
    std::optional<pid_t> holder; // as last seen; held since holderSince
    auto holderSince = start;
    while (::flock(folder, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return "the lock could not be taken";
        const auto now = std::chrono::steady_clock::now();
        if (const auto change = changedAt(folder); change != lastChange) {
            lastChange = change;
            quietSince = now;
        }
        if (now - start >= FileLock::kQueueWait)
            return "held by writers taking turns past the longest wait";
        const auto quiet = now - quietSince;
        if (now >= nextLook) {
            const pid_t seen = holderOf(folder);
            if (seen != holder) {
                holderSince = holder ? now : start;
                holder = seen;
            }
            if (seen != 0 && now - holderSince >= oneHolderBound)
                return "held by one writer past the longest wait";
            // A holder is taken for stalled only when it is seen holding and not running at two
            // looks in a row: one that let go since the lock was tried is no longer listed, and
            // one look alone may fall on a waiter the machine did not run for a while.
            const bool stalled = quiet >= FileLock::kWaitBound && seen != 0 && !isRunning(seen);
            if (stalled && seen == stalledHolder)
                return "held by a writer that has stalled";
            stalledHolder = stalled ? seen : 0;
            nextLook = now + (quiet >= FileLock::kWaitBound ? kQuietLooks : kBusyLooks);
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return nullptr;
}

// The folders this process has given up waiting for, whose log line has been written.
class GivenUpFolders final {
  public:
    // True when the folder was not given up already.
    bool add(const std::string& folder) {
        std::lock_guard guard(mutex_);
        return folders_.insert(folder).second;
    }
    bool has(const std::string& folder) {
        std::lock_guard guard(mutex_);
        return folders_.contains(folder);
    }
    void remove(const std::string& folder) {
        std::lock_guard guard(mutex_);
        folders_.erase(folder);
    }

  private:
    std::mutex mutex_;
    std::set<std::string> folders_;
};

GivenUpFolders& givenUpFolders() {
    static GivenUpFolders folders;
    return folders;
}

} // namespace

FileLock::FileLock(std::string_view devicePath) {
    const std::string folder = folderOf(devicePath);
    auto path = FileLayer::hostPath(folder);
    if (!path)
        return;
    fd_ = ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return;
    leaveWaitersATurn();
    const GiveUp why = lockWithin(fd_, givenUpFolders().has(folder) ? kWaitBound : kLongestWait);
    if (!why) {
        givenUpFolders().remove(folder);
        return;
    }
    ::close(fd_);
    fd_ = -1;
    if (givenUpFolders().add(folder))
        SystemLog::write("gave up waiting for the lock on " + folder + " (" + why + "); writing " +
                         std::string(devicePath) +
                         " without it, as every write there until the lock is free again");
}

FileLock::~FileLock() {
    if (fd_ < 0)
        return;
    ::close(fd_); // closing releases the lock
    lastRelease().store(SteadyClock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

} // namespace platform
