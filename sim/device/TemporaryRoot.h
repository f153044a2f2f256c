#pragma once

#include <support/SignalCleanup.h>

#include <filesystem>

namespace sim {

// A device root made for one run and removed after it, also when the run is ended by SIGTERM or
// SIGINT (SignalCleanup).
class TemporaryRoot final {
  public:
    // A new folder in the system's temporary folder, or in the one given; empty path() when no
    // folder could be made.
    TemporaryRoot();
    explicit TemporaryRoot(const std::filesystem::path& parent);
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    SignalCleanup::Entry cleanup_;
};

} // namespace sim
