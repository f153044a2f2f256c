#pragma once

#include <chrono>
#include <string_view>

namespace platform {

// An advisory lock held for the object's life, so that read-modify-write cycles of a device
// file by several processes do not lose each other's changes. It locks the folder that holds
// the file, which leaves no lock file beside the user's files. The wait is bounded: a writer
// stalled while holding the lock must not freeze the main thread of another process. Once the
// folder has gone unchanged for kWaitBound while its holder sleeps or is stopped, or one holder
// has kept the lock for kLongestWait however busy it is, the caller goes on without the lock.
// Writers that take turns with the lock are waited for, up to kQueueWait, so that a stream of
// short writes loses none. A holder that keeps the lock and writes without end costs a process
// about kLongestWait once, and about kWaitBound at each later wait on that folder until the
// process next holds its lock. The device's log says so once: a process that has given up on a
// folder says nothing more of it until then.
class FileLock final {
  public:
    static constexpr std::chrono::milliseconds kWaitBound{50};
    static constexpr std::chrono::milliseconds kLongestWait{1000};
    static constexpr std::chrono::milliseconds kQueueWait{10000};

    explicit FileLock(std::string_view devicePath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace platform
