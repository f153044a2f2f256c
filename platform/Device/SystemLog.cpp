/*
 * Turns a message into signed lines and appends them to the log under the device root. write
 * passes the process's name to writeAs, which builds the whole text and gives it to append in one
 * piece. When the log cannot be opened, the text is dropped without a report.
 */
#include <Device/SystemLog.h>

#include <Device/FileLayer.h>

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform::SystemLog {
namespace {

std::string& processName() {
    static std::string name = "device";
    return name;
}

// One write of the whole text with O_APPEND, so lines of several processes never interleave.
void append(const std::string& text) {
    auto host = FileLayer::hostPath(path);
    if (!host)
        return;
    std::error_code error;
    std::filesystem::create_directories(host->parent_path(), error);
    const int fd =
        ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] auto written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

void setProcessName(std::string_view name) {
    processName() = name;
}

void write(std::string_view message) {
    writeAs(processName(), message);
}

void writeAs(std::string_view sender, std::string_view message) {
    std::string text;
    std::size_t at = 0;
    while (at <= message.size()) {
        const std::size_t end = std::min(message.find('\n', at), message.size());
        // Empty lines are dropped unless the whole message is empty: "a\n\nb\n" gives two lines,
        // while "" gives one with just the sender.
        if (end > at || message.empty())
            text.append(sender).append(": ").append(message.substr(at, end - at)).append("\n");
        at = end + 1;
    }
    append(text);
}

} // namespace platform::SystemLog
