#include <support/Executable.h>

#include <system_error>

namespace sim {
namespace {

// halvio in a build has its hosts where the build makes them; installed, it has them where the
// install put them. Both places are relative to halvio's own folder, as the build gives them.
std::filesystem::path besideHalvio(const char* inBuild, const char* installed) {
    const auto folder = executable().parent_path();
    if (folder.empty())
        return {};
    std::error_code error;
    const bool built = std::filesystem::exists(folder / HALVIO_HOST_IN_BUILD, error);
    return (folder / (built ? inBuild : installed)).lexically_normal();
}

} // namespace

std::filesystem::path executable() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error);
}

std::filesystem::path hostExecutable() {
    return besideHalvio(HALVIO_HOST_IN_BUILD, HALVIO_HOST_INSTALLED);
}

std::filesystem::path defaultPackage() {
    return besideHalvio(HALVIO_PACKAGE_IN_BUILD, HALVIO_PACKAGE_INSTALLED);
}

} // namespace sim
