#include <Device/FileLock.h>

#include <Device/FileLayer.h>
#include <Device/SystemLog.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

std::string folderOf(std::string_view devicePath) {
    const std::size_t slash = devicePath.rfind('/');
    return slash == 0 || slash == std::string_view::npos ? "/"
                                                         : std::string(devicePath.substr(0, slash));
}

// When the folder last changed: every write under the lock ends with a rename into it.
std::chrono::nanoseconds changedAt(int folder) {
    struct stat status {};
    if (::fstat(folder, &status) != 0)
        return {};
    return std::chrono::seconds(status.st_mtim.tv_sec) +
           std::chrono::nanoseconds(status.st_mtim.tv_nsec);
}

// The process that holds an flock on the folder, as the kernel lists it; 0 when none is found.
pid_t holderOf(int folder) {
    struct stat status {};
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

// A wait for the folder's lock that the kernel queues: a thread of its own blocks in flock on a
// descriptor of its own and hands it over once it holds the lock, so the waiter is woken the
// moment a holder lets go, where a waiter that polls loses the lock to writers that take it
// again at once. A waiter that gives up leaves the thread behind, which lets go the moment the
// lock comes, and a later wait on the folder takes over that thread rather than start another.
class QueuedWait final {
  public:
    static std::shared_ptr<QueuedWait> start(int folder) {
        const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        auto wait = std::make_shared<QueuedWait>();
        try {
            std::thread([wait, fd] { wait->block(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
            return nullptr;
        }
        return wait;
    }

    // The descriptor that holds the lock, once the kernel gave it within the time; else -1.
    int waitFor(std::chrono::milliseconds time) {
        std::unique_lock guard(mutex_);
        done_.wait_for(guard, time, [this] { return finished_; });
        return std::exchange(fd_, -1);
    }
    bool finished() {
        std::lock_guard guard(mutex_);
        return finished_;
    }
    // No one waits any longer: the lock, when it comes, is let go at once.
    void abandon() {
        std::lock_guard guard(mutex_);
        abandoned_ = true;
        if (fd_ >= 0)
            ::close(std::exchange(fd_, -1));
    }
    void adopt() {
        std::lock_guard guard(mutex_);
        abandoned_ = false;
    }

  private:
    void block(int fd) {
        int result;
        do
            result = ::flock(fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        std::lock_guard guard(mutex_);
        if (result == 0 && !abandoned_)
            fd_ = fd;
        else
            ::close(fd);
        finished_ = true;
        done_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable done_;
    int fd_ = -1;
    bool finished_ = false;
    bool abandoned_ = false;
};

// The waits given up on each folder whose thread still waits for the kernel.
class AbandonedWaits final {
  public:
    std::shared_ptr<QueuedWait> take(const std::string& folder) {
        std::lock_guard guard(mutex_);
        auto found = waits_.find(folder);
        if (found == waits_.end())
            return nullptr;
        auto wait = found->second;
        waits_.erase(found);
        if (wait->finished())
            return nullptr;
        wait->adopt();
        return wait;
    }
    void put(const std::string& folder, std::shared_ptr<QueuedWait> wait) {
        wait->abandon();
        std::lock_guard guard(mutex_);
        waits_[folder] = std::move(wait);
    }

  private:
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<QueuedWait>> waits_;
};

AbandonedWaits& abandonedWaits() {
    static auto* waits = new AbandonedWaits; // left to the end, as waits' threads outlive main
    return *waits;
}

// Waits in the kernel's queue until the holder has changed nothing for the bound and is not
// running, or for the longest wait in all, whatever the holder does: beyond any queue of real
// writers, it still ends the wait on one that keeps the lock and writes without end. The
// holder is looked up in /proc/locks, whose every read holds up every lock call on the
// machine, so only every kTimeBetweenLooks once the folder has been quiet for the bound.
// Gives the descriptor that holds the lock, or -1 and why not.
std::pair<int, GiveUp> lockWithin(int folder, const std::string& name,
                                  std::chrono::milliseconds longest) {
    constexpr auto kTimeBetweenLooks = std::chrono::milliseconds(10);
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0)
        return {::fcntl(folder, F_DUPFD_CLOEXEC, 0), nullptr};
    if (errno != EWOULDBLOCK && errno != EINTR)
        return {-1, "the lock could not be taken"};
    auto wait = abandonedWaits().take(name);
    if (!wait)
        wait = QueuedWait::start(folder);
    if (!wait)
        return {-1, "the lock could not be waited for"};
    auto lastChange = changedAt(folder);
    const auto start = std::chrono::steady_clock::now();
    auto quietSince = start;
    pid_t stalledHolder = 0;
    for (;;) {
        if (const int fd = wait->waitFor(kTimeBetweenLooks); fd >= 0)
            return {fd, nullptr};
        const auto now = std::chrono::steady_clock::now();
        GiveUp why = nullptr;
        if (const auto change = changedAt(folder); change != lastChange) {
            lastChange = change;
            quietSince = now;
        }
        if (wait->finished())
            why = "the lock could not be taken";
        else if (now - start >= longest)
            why = "held past the longest wait";
        else if (now - quietSince >= FileLock::kWaitBound) {
            // A holder is taken for stalled only when it is seen holding and not running at
            // two looks in a row: one look alone may fall on a waiter the machine did not run
            // for a while.
            const pid_t holder = holderOf(folder);
            const bool stalled = holder != 0 && !isRunning(holder);
            if (stalled && holder == stalledHolder)
                why = "held by a writer that has stalled";
            stalledHolder = stalled ? holder : 0;
        }
        if (why) {
            abandonedWaits().put(name, std::move(wait));
            return {-1, why};
        }
    }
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
    const int opened = ::open(path->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0)
        return;
    const auto [fd, why] =
        lockWithin(opened, folder, givenUpFolders().has(folder) ? kWaitBound : kLongestWait);
    ::close(opened);
    fd_ = fd;
    if (!why) {
        givenUpFolders().remove(folder);
        return;
    }
    if (givenUpFolders().add(folder))
        SystemLog::write("gave up waiting for the lock on " + folder + " (" + why + "); writing " +
                         std::string(devicePath) +
                         " without it, as every write there until the lock is free again");
}

FileLock::~FileLock() {
    if (fd_ >= 0)
        ::close(fd_); // closing releases the lock
}

} // namespace platform
