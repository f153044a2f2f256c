#pragma once

#include <Device/ErrorOr.h>

#include <string>
#include <vector>

namespace sim {

// One axis of a matrix as its command-line list gives it: the values in their natural order,
// each once, or what was wrong with the list.
class MatrixAxis final {
  public:
    using Values = std::vector<std::string>;

    // Release names (7.1,8.2), ranges of release numbers with both ends in (7.0-11.4, the ends
    // need not be releases themselves) and all, every release the profile table knows.
    static platform::ErrorOr<Values> releases(const std::string& list);
    // phone, pad, or all for both.
    static platform::ErrorOr<Values> idioms(const std::string& list);
    // Device orientations 1 to 6, ranges of them (1-4), or all.
    static platform::ErrorOr<Values> orientations(const std::string& list);
};

} // namespace sim
