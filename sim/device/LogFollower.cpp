/*
 * Follows the device's log by byte offset: each call reads what was appended since the last one
 * and hands out the lines this completes, keeping an unfinished tail for the next call.
 */
#include <device/LogFollower.h>

#include <Device/FileLayer.h>
#include <Device/SystemLog.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sim {
namespace {

// What one call reads at most, so that a log written in a flood is taken in steps.
constexpr std::uintmax_t kReadLimit = 256 * 1024;

} // namespace

std::vector<std::string> LogFollower::newLines() {
    auto path = platform::FileLayer::hostPath(platform::SystemLog::path);
    std::error_code error;
    auto size = path ? std::filesystem::file_size(*path, error) : 0;
    if (error || !path)
        return {};
    if (size < read_) {
        read_ = 0;
        partial_.clear();
    }
    std::ifstream in(*path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(read_));
    // With 300000 bytes unread, this call takes 262144 and the next can take the other 37856;
    // read_ moves by what gcount reports, so a failed read skips nothing.
    std::string bytes(std::min(size - read_, kReadLimit), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    read_ += bytes.size();
    partial_ += bytes;
    std::vector<std::string> lines;
    for (auto end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
        lines.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return lines;
}

} // namespace sim
