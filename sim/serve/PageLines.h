#pragma once

#include <Device/ErrorOr.h>

#include <string>
#include <vector>

// What the page may do: every line a script may hold, except those that reach outside the device.
namespace sim::serve {

using Words = std::vector<std::string>;

// Whether the page may run the line, or why not. A page names device paths only, which the file
// layer checks; a host file (file put) is refused.
platform::ErrorOr<void> admitPageLine(const Words& words);

// Whether the line only asks and changes nothing, so that a recording leaves it out.
bool onlyAsks(const Words& words);

} // namespace sim::serve
