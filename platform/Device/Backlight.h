#pragma once

#include <string>
#include <vector>

namespace platform {

// The screen's backlight as the brightness controller drives it. A level set is the level read
// next, out of range included; every set is recorded in order, with the moment on the virtual
// clock it was made at.
class Backlight final {
  public:
    static Backlight& shared();

    void reset(float level);
    float level() const { return level_; }
    void set(float level);
    // A change made outside the brightness controller, as the user's slider would: not recorded.
    void setDirectly(float level) { level_ = level; }
    const std::vector<float>& levels() const { return levels_; }
    const std::vector<double>& times() const { return times_; }

  private:
    float level_ = 0.5f;
    std::vector<float> levels_;
    std::vector<double> times_;
};

} // namespace platform
