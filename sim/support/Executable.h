#pragma once

#include <filesystem>

namespace sim {

// The running halvio's own file, from which it finds what was built beside it (its hosts, the
// package) and starts copies of itself; empty if the system cannot say.
std::filesystem::path executable();

// What halvio runs and installs, found from its own place: in a build, the hosts beside it and
// the package where the build makes it; installed, both in the folder of halvio's own files
// beside its bin/ (lib/halvio). Empty when halvio cannot say where it is.
std::filesystem::path hostExecutable();
std::filesystem::path defaultPackage();

} // namespace sim
