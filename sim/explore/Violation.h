#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sim::explore {

// A promise a session broke: which one and how (what a shrunk script must break the same way),
// what a person reads, and the expect lines that make a replay of the script fail where it broke.
struct Violation {
    std::string promise; // alive, hang, json, plist, keys, range, finite, swipe, overlay,
                         // determinism, page
    std::string how;     // what the same failure has in common: the process and its ending, the
                         // way the overlay should have closed, ...
    std::string message;
    std::vector<std::string> expects;
    std::size_t line = 0; // the index of the line after which it was seen

    // The same break, for shrinking: the same promise broken the same way, or any break of what
    // the extension must do (the model, and the promises it states in general: the swipe, the
    // range, the overlay's closing), which one slip shows in several of.
    bool sameAs(const Violation& other) const {
        auto ofTheExtension = [](const std::string& promise) {
            return promise == "model" || promise == "swipe" || promise == "range" ||
                   promise == "overlay";
        };
        return (promise == other.promise && how == other.how) ||
               (ofTheExtension(promise) && ofTheExtension(other.promise));
    }
};

} // namespace sim::explore
