#pragma once

#include "SignalCleanup.h"

#include <filesystem>

namespace sim {

// A device root made for one run and removed after it, also when the run is ended by SIGTERM or
// SIGINT (SignalCleanup).
class TemporaryRoot final {
  public:
    // Empty path() when no folder could be made.
    TemporaryRoot();
    ~TemporaryRoot();
    TemporaryRoot(const TemporaryRoot&) = delete;
    TemporaryRoot& operator=(const TemporaryRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    SignalCleanup::Entry cleanup_;
};

} // namespace sim
