#pragma once

#include <Device/ErrorOr.h>

#include <filesystem>

namespace platform {

// Lays a package's files into a device root, as dpkg would unpack them: everything but the
// package's control folder, and the folders every device has. It makes the root the file
// layer's and writes through it, so a path that a link leads out of the root is refused as any
// write there is. Each file goes in through a temporary file and a rename, so a process that
// has a library mapped keeps its copy, and a file that already holds the same bytes is left
// alone, so an unchanged root is not written at all.
ErrorOr<void> installPackage(const std::filesystem::path& packageDir,
                             const std::filesystem::path& root);

} // namespace platform
