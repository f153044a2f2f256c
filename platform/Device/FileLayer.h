#pragma once

#include <Device/ReadBuffer.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The one place that touches the host file system. Every device path ("/var/mobile/...") is
// mapped under the device root; a path that would leave the root, through ".." or a symbolic
// link pointing out of it, is refused and reads as missing.
namespace platform::FileLayer {

void setRoot(const std::filesystem::path& root);
const std::filesystem::path& root();

// The host path of a device path, or nothing when the path is refused.
std::optional<std::filesystem::path> hostPath(std::string_view devicePath);

// The most a file read takes unless told otherwise: far above any property list or image the
// device keeps, and small enough that a file reporting a huge size, or a device that streams
// without end, cannot make a reader allocate more.
inline constexpr std::size_t kReadLimit = std::size_t{4} << 20;

// A regular file's bytes. Nothing for a file past the limit, and for a FIFO, socket, terminal or
// folder, which are never opened in a way that could block. A device node, which only the
// device's owner can make, reads as a stream would, up to the limit.
std::optional<std::string> readFile(std::string_view devicePath, std::size_t limit = kReadLimit);
// The same read into a buffer that is kept between calls: it grows to the largest file read and
// never shrinks, so that reading a file again allocates nothing and takes one read. The bytes
// read lie at its start.
std::optional<std::string_view> readFileInto(std::string_view devicePath, ReadBuffer& buffer,
                                             std::size_t limit = kReadLimit);
bool fileExists(std::string_view devicePath);
// Writes through a temporary file in the same folder, flushed and renamed over the target, so
// a reader sees the old file or the new one, whole, even when the writer is killed mid-write.
// Each write also removes the target's temporary files that killed writers left behind: those
// no writer holds locked and that have not changed for a few seconds.
bool writeFileAtomically(std::string_view devicePath, std::string_view bytes);
// Writes a file that does not exist yet, whole: through a temporary file that is linked under the
// name only if nothing stands there. False, writing nothing, when the name is taken.
bool writeNewFile(std::string_view devicePath, std::string_view bytes);
// Removes the entry itself: a symbolic link goes, not what it points to.
bool removeFile(std::string_view devicePath);
// Makes a folder and the folders above it that are missing. False when the path is refused.
bool makeFolders(std::string_view devicePath);
// Device paths of the entries of a folder whose names end in the suffix, sorted.
std::vector<std::string> listFolder(std::string_view devicePath, std::string_view suffix);

} // namespace platform::FileLayer
