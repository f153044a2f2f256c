#pragma once

#include <filesystem>
#include <string>

namespace platform {

// Lays a package's files into a device root, as dpkg would unpack them: everything but the
// package's control folder. Also makes the folders every device has. An error text on failure.
std::string installPackage(const std::filesystem::path& packageDir,
                           const std::filesystem::path& root);

} // namespace platform
