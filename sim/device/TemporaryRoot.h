#pragma once

#include <filesystem>
#include <thread>

namespace sim {

// A device root made for one run and removed after it, also when the run is ended by SIGTERM or
// SIGINT: a thread of its own waits for the signal, removes the root and ends the process.
class TemporaryRoot final {
  public:
    // Empty path() when no folder could be made.
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    void watchSignals();

    std::filesystem::path path_;
    std::thread watcher_;
};

} // namespace sim
