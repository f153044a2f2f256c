#pragma once

#include <filesystem>

namespace sim {

// The running halvio's own file, from which it finds what was built beside it (its hosts, the
// package) and starts copies of itself; empty if the system cannot say.
std::filesystem::path executable();

} // namespace sim
