#pragma once

#include <optional>
#include <string>
#include <vector>

// What the page may do: every line a script may hold, except those that reach outside the device.
namespace sim::serve {

using Words = std::vector<std::string>;

// Why the page may not run the line, or nothing when it may. A page names device paths only,
// which the file layer checks; a host file (file put) is refused.
std::optional<std::string> pageRefusal(const Words& words);

// Whether the line only asks and changes nothing, so that a recording leaves it out.
bool onlyAsks(const Words& words);

} // namespace sim::serve
