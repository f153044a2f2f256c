#pragma once

#include <filesystem>
#include <string>

namespace sim {

// A Debian package unpacked with dpkg-deb into a folder of its own, as dpkg would lay out its
// files, for the installer to copy into a device root. The folder goes with the object.
class UnpackedPackage final {
  public:
    explicit UnpackedPackage(const std::filesystem::path& archive);
    ~UnpackedPackage();
    UnpackedPackage(const UnpackedPackage&) = delete;
    UnpackedPackage& operator=(const UnpackedPackage&) = delete;

    const std::filesystem::path& folder() const { return folder_; }
    // Why the package could not be unpacked; empty when it was.
    const std::string& error() const { return error_; }

  private:
    std::filesystem::path folder_;
    std::string error_;
};

} // namespace sim
