#include <Device/FileLayer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform::FileLayer {
namespace {

std::filesystem::path& rootSlot() {
    static std::filesystem::path root = "/nonexistent-device-root";
    return root;
}

// The root folder held open, for resolving device paths beneath it in the kernel.
int& rootFolder() {
    static int fd = -1;
    return fd;
}

// Whether a path is a device path: absolute, and with no ".." that could climb out of the root.
// Checked on the text, so that a read at every touch builds no path object.
bool isDevicePath(std::string_view devicePath) {
    if (devicePath.empty() || devicePath.front() != '/')
        return false;
    for (std::size_t at = 1; at <= devicePath.size();) {
        const std::size_t end = std::min(devicePath.find('/', at), devicePath.size());
        if (devicePath.substr(at, end - at) == "..")
            return false;
        at = end + 1;
    }
    return true;
}

// The device path below the root.
std::optional<std::filesystem::path> relativePart(std::string_view devicePath) {
    if (!isDevicePath(devicePath))
        return std::nullopt;
    return std::filesystem::path(devicePath.substr(1));
}

// Whether the kernel lacks openat2 (older kernels, valgrind): found at the first read and
// remembered, so that the reads go straight to the full check instead of trying it each time.
std::atomic<bool> openat2Missing{false};

// Opens a device path for reading with the kernel resolving it strictly beneath the root: a
// link that would lead out of it, or any absolute link, fails with EXDEV instead. -1 and errno
// on failure. This saves the per-component checks of hostPath on the reads made at every touch.
int openBeneathRoot(const char* relative) {
    if (openat2Missing.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    struct open_how how = {};
    // Non-blocking, so that opening a FIFO returns at once; reads refuse anything not regular.
    how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const int fd =
        static_cast<int>(::syscall(SYS_openat2, rootFolder(), relative, &how, sizeof how));
    if (fd < 0 && errno == ENOSYS)
        openat2Missing.store(true, std::memory_order_relaxed);
    return fd;
}

// What a first read of a file takes, before the buffer grows: a settings list fits.
constexpr std::size_t kFirstCapacity = std::size_t{16} << 10;

// A file read to its end into a buffer that only ever grows, so that a caller reading the same
// file again and again allocates nothing and makes one read; the bytes read are its first
// `length`. No size is asked beforehand: a read that fills the buffer grows it and goes on,
// and what is read past the limit refuses the file, however large it says it is. Every read is
// positioned, which a FIFO, socket or terminal refuses (ESPIPE) as a folder does (EISDIR); opened
// non-blocking, none of them can hold a read up, and a device that streams without end stops at
// the limit.
std::optional<std::size_t> readAll(int fd, ReadBuffer& buffer, std::size_t limit) {
    buffer.grow(std::min(kFirstCapacity, limit + 1), 0);
    std::size_t length = 0;
    for (;;) {
        const std::size_t wanted = buffer.capacity() - length;
        const ssize_t got = ::pread(fd, buffer.data() + length, wanted, static_cast<off_t>(length));
        if (got < 0)
            return std::nullopt;
        length += static_cast<std::size_t>(got);
        // A regular file's read that comes short has reached its end.
        if (static_cast<std::size_t>(got) < wanted)
            break;
        if (length > limit) {
            buffer.release();
            return std::nullopt;
        }
        buffer.grow(std::min(buffer.capacity() * 2, limit + 1), length);
    }
    if (length > limit)
        return std::nullopt;
    return length;
}

Error refusal() {
    return {"it is no path under the device root"};
}

// The reason for a system call's error on a device path, in the words a person reads.
Error reasonFor(int error, std::string_view devicePath) {
    const std::string folder(devicePath.substr(0, std::max<std::size_t>(devicePath.rfind('/'), 1)));
    switch (error) {
    case EISDIR:
        return {"a folder is there"};
    case EEXIST:
        return {"a file is there"};
    case ENOENT:
    case ENOTDIR:
        return {"there is no folder " + folder};
    case EACCES:
    case EPERM:
    case EROFS:
        return {folder + ": " + std::strerror(error)};
    default:
        return {std::strerror(error)};
    }
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    auto [rootEnd, pathIt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = ENOSPC;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A temporary file is ".NAME." and six characters, as mkstemp makes it.
constexpr std::string_view kTemporarySuffix = "XXXXXX";
// A temporary file whose writer holds no lock on it and that has not changed for this long was
// left by a writer that died: its own writer locks it at once after making it and until after
// the rename, so the age only covers the instant between the two.
constexpr auto kStaleAge = std::chrono::seconds(2);

bool isTemporaryOf(std::string_view name, std::string_view prefix) {
    return name.size() == prefix.size() + kTemporarySuffix.size() && name.starts_with(prefix);
}

bool olderThanStaleAge(const struct stat& status) {
    using namespace std::chrono;
    auto changed = seconds(status.st_mtim.tv_sec) + nanoseconds(status.st_mtim.tv_nsec);
    auto now = system_clock::now().time_since_epoch();
    return now - changed > kStaleAge;
}

// Removes one temporary file if its writer is gone. The lock taken on it proves that no writer
// holds it, and the same inode under the name proves it is still the file that was judged.
void removeIfStale(int folder, const char* name) {
    struct stat named = {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) ||
        !olderThanStaleAge(named))
        return;
    int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat opened = {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
        ::unlinkat(folder, name, 0);
    ::close(fd);
}

// Temporary files of this target left behind by writers that were killed mid-write, so that
// they do not pile up however often that happens.
void removeStaleTemporaries(const std::filesystem::path& target) {
    const std::string prefix = "." + target.filename().string() + ".";
    DIR* folder = ::opendir(target.parent_path().c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder))
        if (isTemporaryOf(entry->d_name, prefix))
            removeIfStale(::dirfd(folder), entry->d_name);
    ::closedir(folder);
}

// Writes the bytes to a new temporary file beside the target, flushed to the disk, and holds
// its lock until the file is closed, so that no cleaner takes it for a dead writer's. Its
// descriptor, or the reason with nothing left behind.
ErrorOr<int> writeTemporary(const std::filesystem::path& target, std::string_view devicePath,
                            std::string_view bytes, std::string& temporary) {
    temporary = target.parent_path() /
                ("." + target.filename().string() + "." + std::string(kTemporarySuffix));
    int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return reasonFor(errno, devicePath);
    if (::flock(fd, LOCK_EX) == 0 && writeAll(fd, bytes) && ::fchmod(fd, 0644) == 0 &&
        ::fsync(fd) == 0)
        return fd;
    const int error = errno;
    ::unlink(temporary.c_str());
    ::close(fd);
    return reasonFor(error, devicePath);
}

} // namespace

void setRoot(const std::filesystem::path& root) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    rootSlot() = std::filesystem::weakly_canonical(root, error);
    if (rootFolder() >= 0)
        ::close(rootFolder());
    rootFolder() = ::open(rootSlot().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

const std::filesystem::path& root() {
    return rootSlot();
}

std::optional<std::filesystem::path> hostPath(std::string_view devicePath) {
    auto relativeOrNothing = relativePart(devicePath);
    if (!relativeOrNothing)
        return std::nullopt;
    const auto& relative = *relativeOrNothing;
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

namespace {

// Opens a device path for reading: its descriptor, or -1 with errno, EXDEV for a path that
// leaves the root and ENOENT or ENOTDIR for nothing there.
int openToRead(std::string_view devicePath) {
    // The path below the root as the kernel takes it, on the stack: no allocation per read. A
    // longer one the kernel would refuse anyway.
    std::array<char, PATH_MAX> relative;
    if (!isDevicePath(devicePath) || devicePath.size() > relative.size()) {
        errno = EXDEV;
        return -1;
    }
    devicePath.substr(1).copy(relative.data(), relative.size());
    relative[devicePath.size() - 1] = '\0';
    int fd = openBeneathRoot(relative.data());
    // Missing beneath the root is missing by any resolution. Anything else, such as an absolute
    // link that may well stay inside the root, gets the full check.
    if (fd >= 0 || errno == ENOENT || errno == ENOTDIR)
        return fd;
    auto path = hostPath(devicePath);
    if (!path) {
        errno = EXDEV;
        return -1;
    }
    return ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

} // namespace

std::optional<std::string_view> readFileInto(std::string_view devicePath, ReadBuffer& buffer,
                                             std::size_t limit) {
    int fd = openToRead(devicePath);
    if (fd < 0)
        return std::nullopt;
    auto length = readAll(fd, buffer, limit);
    ::close(fd);
    if (!length)
        return std::nullopt;
    return std::string_view(buffer.data(), *length);
}

std::optional<std::string> readFile(std::string_view devicePath, std::size_t limit) {
    ReadBuffer buffer;
    auto read = readFileInto(devicePath, buffer, limit);
    if (!read)
        return std::nullopt;
    return std::string(*read);
}

ErrorOr<std::string> readFileWithReason(std::string_view devicePath, std::size_t limit) {
    int fd = openToRead(devicePath);
    if (fd < 0 && errno == EXDEV)
        return refusal();
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Error{"there is no such file"}
                                                   : reasonFor(errno, devicePath);
    ReadBuffer buffer;
    // A read fails on a system call, which sets errno, or past the limit, which does not.
    errno = 0;
    auto length = readAll(fd, buffer, limit);
    const int error = errno;
    ::close(fd);
    if (length)
        return std::string(buffer.data(), *length);
    if (error == 0)
        return Error{"it holds more than " + std::to_string(limit) + " bytes"};
    if (error == ESPIPE)
        return Error{"it is no regular file"};
    return reasonFor(error, devicePath);
}

bool fileExists(std::string_view devicePath) {
    auto path = hostPath(devicePath);
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

ErrorOr<void> writeFileAtomically(std::string_view devicePath, std::string_view bytes) {
    auto path = hostPath(devicePath);
    if (!path)
        return refusal();
    std::string temporary;
    const int fd = TRY(writeTemporary(*path, devicePath, bytes, temporary));
    if (std::rename(temporary.c_str(), path->c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        ::close(fd);
        return reasonFor(error, devicePath);
    }
    removeStaleTemporaries(*path);
    if (::close(fd) != 0)
        return reasonFor(errno, devicePath);
    return {};
}

ErrorOr<void> writeNewFile(std::string_view devicePath, std::string_view bytes) {
    auto path = hostPath(devicePath);
    if (!path)
        return refusal();
    std::string temporary;
    const int fd = TRY(writeTemporary(*path, devicePath, bytes, temporary));
    // A link, unlike a rename, never replaces what stands under the name.
    const bool linked = ::link(temporary.c_str(), path->c_str()) == 0;
    const int error = errno;
    ::unlink(temporary.c_str());
    if (!linked) {
        ::close(fd);
        return error == EEXIST ? Error{"the name is taken"} : reasonFor(error, devicePath);
    }
    if (::close(fd) != 0)
        return reasonFor(errno, devicePath);
    return {};
}

ErrorOr<void> removeFile(std::string_view devicePath) {
    // Only the folder is resolved, so that a link is removed as the entry it is.
    const std::size_t slash = devicePath.rfind('/');
    const std::string_view name = devicePath.substr(slash + 1);
    if (!isDevicePath(devicePath) || name.empty() || name == ".")
        return refusal();
    auto folder = hostPath(slash == 0 ? "/" : devicePath.substr(0, slash));
    if (!folder)
        return refusal();
    std::error_code error;
    std::filesystem::remove(*folder / name, error);
    if (error.value() == ENOTEMPTY || error.value() == EEXIST)
        return Error{"a folder with files in it is there"};
    if (error)
        return reasonFor(error.value(), devicePath);
    return {};
}

ErrorOr<void> makeFolders(std::string_view devicePath) {
    auto path = hostPath(devicePath);
    if (!path)
        return refusal();
    std::error_code error;
    std::filesystem::create_directories(*path, error);
    if (error)
        return reasonFor(error.value(), devicePath);
    return {};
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
