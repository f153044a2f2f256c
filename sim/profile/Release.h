#pragma once

#include <Device/DeviceProfile.h>

#include <compare>
#include <optional>
#include <string>

namespace sim {

// A release number as people write it, 9.3 or 10.3.1: what release guards and ranges of
// releases compare. A missing part is 0, so 9 is 9.0.
struct Release {
    int major = 0;
    int minor = 0;
    int patch = 0;

    static std::optional<Release> parse(const std::string& text);
    // The release a device runs: its release by name or, for a device given by its
    // CoreFoundation number alone, the newest release the table knows whose number it reaches
    // (0.0 below them all).
    static Release ofProfile(const platform::DeviceProfile& profile);
    // The profile table's name of the release written so, a missing part being 0 (9 and 9.0.0
    // are 9.0); nothing for a release the table does not know.
    static std::optional<std::string> tableName(const std::string& text);
    // What every refusal of a release adds: "the profile table knows 5.0, 6.0, ... 13.0".
    static std::string tableKnows();

    std::string text() const;
    auto operator<=>(const Release&) const = default;
};

} // namespace sim
