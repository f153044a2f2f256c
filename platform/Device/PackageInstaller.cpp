#include <Device/PackageInstaller.h>

namespace platform {

std::string installPackage(const std::filesystem::path& packageDir,
                           const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(root / "var/mobile/Library/Preferences", error);
    if (error)
        return "cannot make the device root " + root.string() + ": " + error.message();
    if (!fs::is_directory(packageDir / "Library"))
        return "no package at " + packageDir.string();
    for (const auto& entry : fs::directory_iterator(packageDir)) {
        if (entry.path().filename() == "DEBIAN")
            continue;
        fs::copy(entry.path(), root / entry.path().filename(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        if (error)
            return "cannot install " + entry.path().string() + ": " + error.message();
    }
    return {};
}

} // namespace platform
