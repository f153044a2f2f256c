#pragma once

#include <Device/DeviceProfile.h>

#include <filesystem>
#include <string_view>

namespace support {

// A test's device root: a fresh folder, removed with the object, which the test may fill with
// the package as it ships and on which it configures its process as a host configures its own.
// Each step that cannot be done throws, failing the test that asked for it.
class DeviceRoot final {
  public:
    // A folder named after the prefix under the parent.
    explicit DeviceRoot(std::string_view prefix, const std::filesystem::path& parent =
                                                     std::filesystem::temp_directory_path());
    ~DeviceRoot();
    DeviceRoot(const DeviceRoot&) = delete;
    DeviceRoot& operator=(const DeviceRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The unpacked package the build makes, installed as halvio installs it.
    const DeviceRoot& installPackage() const;
    // A folder at a device path, with those above it.
    const DeviceRoot& makeFolder(std::string_view devicePath) const;
    // This process's device, on this root with the profile.
    const DeviceRoot& configure(const platform::DeviceProfile& profile = {}) const;

    // Memory-backed when the machine has it: a folder on a busy disk makes a test wait on the
    // disk rather than on what it measures.
    static std::filesystem::path scratchFolder();

  private:
    std::filesystem::path path_;
};

} // namespace support
