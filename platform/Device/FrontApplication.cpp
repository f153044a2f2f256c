/*
 * Stores the new front identifier and raises the change count before running the observers, so
 * each reads the new state.
 */
#include <Device/FrontApplication.h>

namespace platform {

FrontApplication& FrontApplication::shared() {
    static FrontApplication front;
    return front;
}

void FrontApplication::change(std::optional<std::string> bundleIdentifier) {
    bundleIdentifier_ = std::move(bundleIdentifier);
    ++changes_;
    for (const auto& observer : observers_)
        observer();
}

} // namespace platform
