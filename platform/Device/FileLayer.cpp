#include <Device/FileLayer.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::FileLayer {
namespace {

std::filesystem::path& rootSlot() {
    static std::filesystem::path root = "/nonexistent-device-root";
    return root;
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

void setRoot(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    rootSlot() = std::filesystem::weakly_canonical(root, error);
}

const std::filesystem::path& root() {
    return rootSlot();
}

std::optional<std::filesystem::path> hostPath(std::string_view devicePath) {
    if (devicePath.empty() || devicePath.front() != '/')
        return std::nullopt;
    std::filesystem::path relative(devicePath.substr(1));
    for (const auto& part : relative)
        if (part == "..")
            return std::nullopt;
    std::error_code error;
    // A dangling link's target may lie anywhere, and a create would follow it.
    std::filesystem::path at = root();
    for (const auto& part : relative) {
        at /= part;
        if (std::filesystem::is_symlink(at, error) && !std::filesystem::exists(at, error))
            return std::nullopt;
    }
    // Resolving follows every symbolic link on the way, so a link that points out of the root
    // is caught here as well.
    auto resolved = std::filesystem::weakly_canonical(root() / relative, error);
    if (error || !isInside(resolved, root()))
        return std::nullopt;
    return resolved;
}

std::optional<std::string> readFile(std::string_view devicePath) {
    auto path = hostPath(devicePath);
    if (!path)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(bytes).str();
}

bool fileExists(std::string_view devicePath) {
    auto path = hostPath(devicePath);
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

bool writeFileAtomically(std::string_view devicePath, std::string_view bytes) {
    auto path = hostPath(devicePath);
    if (!path)
        return false;
    std::string temporary = (path->parent_path() / ("." + path->filename().string() + ".XXXXXX"));
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path->c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool removeFile(std::string_view devicePath) {
    auto path = hostPath(devicePath);
    std::error_code error;
    return path && std::filesystem::remove(*path, error);
}

std::vector<std::string> listFolder(std::string_view devicePath, std::string_view suffix) {
    std::vector<std::string> entries;
    auto path = hostPath(devicePath);
    std::error_code error;
    if (!path || !std::filesystem::is_directory(*path, error))
        return entries;
    std::string prefix(devicePath);
    if (prefix.back() != '/')
        prefix += '/';
    for (const auto& entry : std::filesystem::directory_iterator(*path, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() >= suffix.size() && name.ends_with(suffix))
            entries.push_back(prefix + name);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace platform::FileLayer
