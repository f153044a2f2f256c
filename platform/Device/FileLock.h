#pragma once

#include <string_view>

namespace platform {

// An advisory lock on a lock file beside a device file, held for the object's life, so that
// read-modify-write cycles of the file by several processes do not lose each other's changes.
class FileLock final {
  public:
    explicit FileLock(std::string_view devicePath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace platform
