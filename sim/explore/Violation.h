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

    bool sameAs(const Violation& other) const {
        return promise == other.promise && how == other.how;
    }
};

} // namespace sim::explore
