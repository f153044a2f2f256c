/*
 * Resolves the running program's path through Linux's /proc/self/exe, reporting failure without
 * throwing.
 */
#include "Executable.h"

#include <system_error>

namespace sim {

std::filesystem::path executable() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

} // namespace sim
