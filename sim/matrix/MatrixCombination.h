#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

// One device of a matrix: a release, an idiom and, when the matrix turns the device, an
// orientation.
struct MatrixCombination {
    std::string release;
    std::string idiom;
    std::optional<std::string> orientation;

    // The device settings that make it, as `device` takes them.
    std::vector<std::string> deviceSettings() const;
    // How a person names it: 8.2 pad, or 8.2 pad orientation 3.
    std::string name() const;

    // Every release with every idiom with every orientation (none: the script's own), in that
    // order.
    static std::vector<MatrixCombination> every(const std::vector<std::string>& releases,
                                                const std::vector<std::string>& idioms,
                                                const std::vector<std::string>& orientations);
};

} // namespace sim
