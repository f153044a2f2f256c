#include <Device/PackageInstaller.h>

#include <Device/FileLayer.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreferencesFolder = "/var/mobile/Library/Preferences";

Error cannotInstall(const std::string& devicePath, const ErrorOr<void>& failure) {
    return {"cannot install '" + devicePath + "': " + failure.error()};
}

std::optional<std::string> hostFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One entry of the package at its device path.
ErrorOr<void> installEntry(const fs::directory_entry& entry, const std::string& devicePath) {
    std::error_code error;
    if (entry.is_directory(error)) {
        if (auto made = FileLayer::makeFolders(devicePath); !made)
            return cannotInstall(devicePath, made);
        return {};
    }
    auto bytes = entry.is_regular_file(error) ? hostFileBytes(entry.path()) : std::nullopt;
    if (!bytes)
        return Error{"cannot install " + entry.path().string() + ": not a readable file or folder"};
    if (FileLayer::readFile(devicePath, bytes->size()) == bytes)
        return {};
    if (auto written = FileLayer::writeFileAtomically(devicePath, *bytes); !written)
        return cannotInstall(devicePath, written);
    return {};
}

} // namespace

ErrorOr<void> installPackage(const fs::path& packageDir, const fs::path& root) {
    std::error_code error;
    fs::create_directories(root, error);
    if (error)
        return Error{"cannot make the device root " + root.string() + ": " + error.message()};
    if (!fs::is_directory(packageDir / "Library", error))
        return Error{"no package at " + packageDir.string()};
    FileLayer::setRoot(root);
    if (auto made = FileLayer::makeFolders(kPreferencesFolder); !made)
        return cannotInstall(kPreferencesFolder, made);
    // Folders come before what they hold, so each file's folder exists when it is written.
    for (auto it = fs::recursive_directory_iterator(packageDir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(packageDir);
        if (it.depth() == 0 && relative == "DEBIAN") {
            it.disable_recursion_pending();
            continue;
        }
        if (auto installed = installEntry(*it, "/" + relative.generic_string()); !installed)
            return installed;
    }
    if (error)
        return Error{"cannot read the package at " + packageDir.string() + ": " + error.message()};
    return {};
}

} // namespace platform
