#include <Device/PackageInstaller.h>

#include <Device/FileLayer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPreferencesFolder = "/var/mobile/Library/Preferences";
// A member is copied this much at a time, so that installing it takes the same memory whatever
// its size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

Error cannotInstall(const std::string& devicePath, const ErrorOr<void>& failure) {
    return {"cannot install '" + devicePath + "': " + failure.error()};
}

Error notInstalled(const std::string& devicePath, const std::string& why) {
    return {"cannot install '" + devicePath + "': " + why + "; it is not installed"};
}

// An open descriptor, closed with the object.
class Descriptor final {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, as a write is done only once its file closes without error.
    bool close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

// A temporary file beside the target that goes again unless it is renamed over the target.
class TemporaryFile final {
  public:
    explicit TemporaryFile(const fs::path& target)
        : path_((target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string()),
          fd_(::mkstemp(path_.data())) {
        // Locked, it is a live writer's and no stale temporary that another write may remove.
        if (fd_.get() >= 0)
            ::flock(fd_.get(), LOCK_EX);
    }
    ~TemporaryFile() {
        if (fd_.get() >= 0 && !renamed_)
            ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_.get(); }
    bool renameTo(const fs::path& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }
    bool close() { return fd_.close(); }

  private:
    std::string path_;
    Descriptor fd_;
    bool renamed_ = false;
};

bool writeAllAt(int fd, const char* bytes, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, bytes, size, at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
        at += written;
    }
    return true;
}

// Reads exactly the size at the offset; false when the file ends first or a read fails.
bool readAllAt(int fd, char* bytes, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

// Where the next bytes that are not a hole lie from the offset on, and where they end; nothing
// when only a hole is left. A file system that cannot tell holes shows the whole file as bytes.
std::optional<std::pair<off_t, off_t>> nextData(int fd, off_t from, off_t size) {
    off_t data = ::lseek(fd, from, SEEK_DATA);
    if (data < 0)
        return errno == ENXIO ? std::nullopt : std::optional(std::pair{from, size});
    off_t hole = ::lseek(fd, data, SEEK_HOLE);
    if (hole < 0)
        hole = size;
    return std::pair{data, std::min(hole, size)};
}

// A piece of zeros is left a hole: an unpacked archive may have written a sparse file's
// holes out as zeros.
bool isAllZero(const char* bytes, std::size_t size) {
    return size == 0 || (bytes[0] == 0 && std::memcmp(bytes, bytes + 1, size - 1) == 0);
}

// The source's bytes into the target, a piece at a time and holes kept as holes, so that a
// sparse member stays sparse and the copy takes one piece of memory.
bool copyBytes(int source, int target, off_t size, std::vector<char>& piece) {
    for (off_t at = 0; at < size;) {
        auto data = nextData(source, at, size);
        if (!data)
            break;
        for (off_t offset = data->first; offset < data->second;) {
            const auto length =
                static_cast<std::size_t>(std::min<off_t>(data->second - offset, kPiece));
            if (!readAllAt(source, piece.data(), length, offset) ||
                (!isAllZero(piece.data(), length) &&
                 !writeAllAt(target, piece.data(), length, offset)))
                return false;
            offset += static_cast<off_t>(length);
        }
        at = data->second;
    }
    return ::ftruncate(target, size) == 0;
}

// Whether the file at the host path holds the source's bytes already.
bool holdsSameBytes(const fs::path& path, int source, off_t size, std::vector<char>& piece) {
    Descriptor installed(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status = {};
    if (installed.get() < 0 || ::fstat(installed.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size != size)
        return false;
    std::vector<char> other(kPiece);
    for (off_t at = 0; at < size;) {
        const auto length = static_cast<std::size_t>(std::min<off_t>(size - at, kPiece));
        if (!readAllAt(source, piece.data(), length, at) ||
            !readAllAt(installed.get(), other.data(), length, at) ||
            std::memcmp(piece.data(), other.data(), length) != 0)
            return false;
        at += static_cast<off_t>(length);
    }
    return true;
}

// One file of the package, copied whole under a temporary name and renamed over the target,
// so that a process that has the old file mapped keeps its copy; a file that already holds the
// same bytes is left alone.
ErrorOr<void> installFile(const fs::path& member, const std::string& devicePath) {
    Descriptor source(::open(member.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status = {};
    if (source.get() < 0 || ::fstat(source.get(), &status) != 0)
        return notInstalled(devicePath, std::string("the package's file cannot be read (") +
                                            std::strerror(errno) + ")");
    if (!S_ISREG(status.st_mode))
        return notInstalled(devicePath, "it is no file or folder");
    auto target = FileLayer::hostPath(devicePath);
    if (!target)
        return Error{"cannot install '" + devicePath + "': it is no path under the device root"};
    std::vector<char> piece(kPiece);
    if (holdsSameBytes(*target, source.get(), status.st_size, piece))
        return {};
    TemporaryFile temporary(*target);
    if (temporary.fd() < 0)
        return notInstalled(devicePath, std::string("no file can be made beside it (") +
                                            std::strerror(errno) + ")");
    errno = 0;
    if (!copyBytes(source.get(), temporary.fd(), status.st_size, piece))
        return notInstalled(devicePath, std::string("its bytes could not be copied whole (") +
                                            (errno ? std::strerror(errno) : "it ended early") +
                                            ")");
    if (::fchmod(temporary.fd(), 0644) != 0 || ::fsync(temporary.fd()) != 0 ||
        !temporary.renameTo(*target) || !temporary.close())
        return notInstalled(devicePath,
                            std::string("it could not be written (") + std::strerror(errno) + ")");
    return {};
}

// One entry of the package at its device path. A link is refused: followed, it would install
// whatever it points to on the host, and kept, it could lead a later write out of the root.
ErrorOr<void> installEntry(const fs::directory_entry& entry, const std::string& devicePath) {
    std::error_code error;
    const auto type = entry.symlink_status(error).type();
    if (type == fs::file_type::symlink)
        return notInstalled(devicePath, "the package holds it as a symbolic link");
    if (type == fs::file_type::directory) {
        if (auto made = FileLayer::makeFolders(devicePath); !made)
            return cannotInstall(devicePath, made);
        return {};
    }
    if (type != fs::file_type::regular)
        return notInstalled(devicePath, "it is no file or folder");
    return installFile(entry.path(), devicePath);
}

ErrorOr<void> installEntries(const fs::path& packageDir) {
    std::error_code error;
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
    try {
        return installEntries(packageDir);
    } catch (const std::bad_alloc&) {
        return Error{"cannot install the package at " + packageDir.string() +
                     ": out of memory; what it installed so far stays"};
    }
}

} // namespace platform
