/*
 * Keeps the process's one backlight level and, for each recorded set, the level and its time at
 * the same index.
 */
#include <Device/Backlight.h>

#include <Device/Clock.h>

namespace platform {

Backlight& Backlight::shared() {
    static Backlight backlight;
    return backlight;
}

void Backlight::reset(float level) {
    level_ = level;
    levels_.clear();
    times_.clear();
}

void Backlight::set(float level) {
    level_ = level;
    levels_.push_back(level);
    times_.push_back(Clock::now());
}

} // namespace platform
