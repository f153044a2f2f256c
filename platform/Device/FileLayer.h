#pragma once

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

std::optional<std::string> readFile(std::string_view devicePath);
// The same read into a buffer that is kept between calls: it grows to the largest file read and
// never shrinks, so that reading a file again allocates nothing. The bytes read lie at its start.
std::optional<std::string_view> readFileInto(std::string_view devicePath, std::string& buffer);
bool fileExists(std::string_view devicePath);
// Writes through a temporary file in the same folder, flushed and renamed over the target, so
// a reader sees the old file or the new one, whole, even when the writer is killed mid-write.
// Each write also removes the target's temporary files that killed writers left behind: those
// no writer holds locked and that have not changed for a few seconds.
bool writeFileAtomically(std::string_view devicePath, std::string_view bytes);
bool removeFile(std::string_view devicePath);
// Device paths of the entries of a folder whose names end in the suffix, sorted.
std::vector<std::string> listFolder(std::string_view devicePath, std::string_view suffix);

} // namespace platform::FileLayer
