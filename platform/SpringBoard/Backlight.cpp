/*
 * Keeps the current level and a history of the levels set; reset empties the history without
 * adding its own level to it.
 */
#include <SpringBoard/Backlight.h>

namespace platform {

Backlight& Backlight::shared() {
    static Backlight backlight;
    return backlight;
}

void Backlight::reset(float level) {
    level_ = level;
    levels_.clear();
}

void Backlight::set(float level) {
    level_ = level;
    levels_.push_back(level);
}

} // namespace platform
