#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// Reads the device's system log as it grows: each call gives the whole lines written since the
// last. A log that shrank (a new device on the same root) is read again from its start.
class LogFollower final {
  public:
    std::vector<std::string> newLines();

  private:
    std::uintmax_t read_ = 0; // bytes read so far
    std::string partial_;
};

} // namespace sim
