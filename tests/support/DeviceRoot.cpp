/*
 * Makes a uniquely named folder, lets chained steps install into it and configure a device on it,
 * and deletes the tree with the object.
 */
#include "support/DeviceRoot.h"

#include <Device/Device.h>
#include <Device/PackageInstaller.h>

#include <stdexcept>
#include <string>
#include <unistd.h>

namespace support {

DeviceRoot::DeviceRoot(std::string_view prefix, const std::filesystem::path& parent) {
    std::string pattern = (parent / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so the pattern names the real folder only once the call
    // has succeeded.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary device root could be made under " + parent.string());
    path_ = pattern;
}

DeviceRoot::~DeviceRoot() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

const DeviceRoot& DeviceRoot::installPackage() const {
    auto installed = platform::installPackage(HALVIO_PACKAGE_DIR, path_);
    if (!installed)
        throw std::runtime_error("the package did not install: " + installed.error());
    return *this;
}

const DeviceRoot& DeviceRoot::makeFolder(std::string_view devicePath) const {
    // Appending an absolute path would replace the root, so the leading slash is dropped:
    // "/var/mobile" lands under path_, not on the host.
    std::filesystem::create_directories(path_ / std::filesystem::path(devicePath).relative_path());
    return *this;
}

const DeviceRoot& DeviceRoot::configure(const platform::DeviceProfile& profile) const {
    platform::Device::configure(path_, profile);
    return *this;
}

std::filesystem::path DeviceRoot::scratchFolder() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

} // namespace support
