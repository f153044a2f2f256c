#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// One device of a matrix: a release, an idiom and, when the matrix turns the device, an
// orientation. An axis the script sets itself is pinned: its value is the script's.
struct MatrixCombination {
    std::string release;
    std::string idiom;
    std::optional<std::string> orientation;
    // The device keys the script pins, with their values as written: {"ios": "8.2"}.
    std::map<std::string, std::string> pinned = {};

    // The device settings that make it, as `device` takes them; a pinned axis is the script's.
    std::vector<std::string> deviceSettings() const;
    bool pinsRelease() const { return pinned.contains("ios") || pinned.contains("cf"); }
    bool pinsIdiom() const { return pinned.contains("idiom"); }
    bool pinsOrientation() const { return pinned.contains("orientation"); }
    // How a person names it: 8.2 pad, or 8.2 pad orientation 3.
    std::string name() const;
    // The pinned keys as a person reads them: ios=8.2 idiom=pad.
    static std::string pinsText(const std::map<std::string, std::string>& pinned);

    // Every release with every idiom with every orientation (none: the script's own), in that
    // order.
    static std::vector<MatrixCombination> every(const std::vector<std::string>& releases,
                                                const std::vector<std::string>& idioms,
                                                const std::vector<std::string>& orientations);
};

} // namespace sim
