#include "StandardOutput.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <unistd.h>

namespace sim {
namespace {

// Past this much without a line's end the text goes out anyway.
constexpr std::size_t kHeld = 64 * 1024;

} // namespace

StandardOutput::StandardOutput() : previous_(std::cout.rdbuf(this)) {}

StandardOutput::~StandardOutput() {
    writeOut();
    std::cout.rdbuf(previous_);
}

int StandardOutput::overflow(int c) {
    if (c == traits_type::eof())
        return sync() == 0 ? 0 : traits_type::eof();
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize StandardOutput::xsputn(const char* text, std::streamsize size) {
    if (!failure_.empty())
        return 0;
    pending_.append(text, static_cast<std::size_t>(size));
    if (pending_.size() >= kHeld || std::memchr(text, '\n', static_cast<std::size_t>(size)))
        if (!writeOut())
            return 0;
    return size;
}

int StandardOutput::sync() {
    return writeOut() ? 0 : -1;
}

// Everything held, written whole; false, with the reason kept, once a write has failed.
bool StandardOutput::writeOut() {
    if (!failure_.empty())
        return false;
    std::size_t written = 0;
    while (written < pending_.size()) {
        const ssize_t count =
            ::write(STDOUT_FILENO, pending_.data() + written, pending_.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A terminal another program left non-blocking takes the rest once it has room.
        if (count < 0 && errno == EAGAIN) {
            pollfd room{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&room, 1, -1) >= 0)
                continue;
        }
        if (count <= 0) {
            failure_ = count < 0 ? std::strerror(errno) : "nothing could be written";
            pending_.clear();
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    pending_.clear();
    return true;
}

int StandardOutput::close(int status) {
    std::cout.flush();
    writeOut();
    // A file system may report a failed write only at the close. A descriptor that was never
    // open had nothing written to it.
    if (failure_.empty() && ::close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR)
        failure_ = std::strerror(errno);
    if (failure_.empty())
        return status;
    std::cerr << "halvio: cannot write standard output: " << failure_ << "\n";
    return status == 0 ? 2 : status;
}

} // namespace sim
