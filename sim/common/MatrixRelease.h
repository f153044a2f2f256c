#pragma once

#include <Device/DeviceProfile.h>

#include <compare>
#include <optional>
#include <string>

namespace sim {

// A release number as people write it, 9.3 or 10.3.1: what release guards and ranges of
// releases compare. A missing part is 0, so 9 is 9.0.
struct MatrixRelease {
    int major = 0;
    int minor = 0;
    int patch = 0;

    static std::optional<MatrixRelease> parse(const std::string& text);
    // The release a device runs: its release by name or, for a device given by its
    // CoreFoundation number alone, the newest release the table knows whose number it reaches
    // (0.0 below them all).
    static MatrixRelease ofProfile(const platform::DeviceProfile& profile);

    std::string text() const;
    auto operator<=>(const MatrixRelease&) const = default;
};

} // namespace sim
