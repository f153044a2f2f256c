#pragma once

#include <support/SignalCleanup.h>

#include <Device/ErrorOr.h>

#include <filesystem>
#include <memory>

namespace sim {

// A Debian package unpacked with dpkg-deb into a folder of its own, as dpkg would lay out its
// files, for the installer to copy into a device root. The folder goes with the object, and
// with dpkg-deb, when halvio is ended by a signal meanwhile (SignalCleanup).
class UnpackedPackage final {
  public:
    // Into a new folder in the system's temporary folder, or in the one given.
    static platform::ErrorOr<std::unique_ptr<UnpackedPackage>>
    unpack(const std::filesystem::path& archive);
    static platform::ErrorOr<std::unique_ptr<UnpackedPackage>>
    unpack(const std::filesystem::path& archive, const std::filesystem::path& parent);
    ~UnpackedPackage();
    UnpackedPackage(const UnpackedPackage&) = delete;
    UnpackedPackage& operator=(const UnpackedPackage&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

  private:
    explicit UnpackedPackage(std::filesystem::path folder);

    std::filesystem::path folder_;
    SignalCleanup::Entry cleanup_;
};

} // namespace sim
