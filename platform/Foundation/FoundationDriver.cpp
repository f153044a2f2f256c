#include <Foundation/FoundationDriver.h>

#include <algorithm>

namespace platform {

std::size_t FoundationDriver::observerCount(const NSNotificationCenter& center,
                                            std::string_view name) {
    const auto& registrations = center.registrations_;
    return static_cast<std::size_t>(
        std::count_if(registrations.begin(), registrations.end(),
                      [&](const auto& entry) { return entry.name == name; }));
}

} // namespace platform
