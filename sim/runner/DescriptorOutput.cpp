/*
 * Gathers text and writes it to a descriptor when a newline arrives, 64 KiB have piled up or a
 * flush asks for it. No put area is set, so single characters come through overflow and join the
 * same path as longer text: xsputn, then writeOut. The first failure is final: held text is
 * dropped and later writes are refused. A last line without a newline needs a flush.
 */
#include <runner/DescriptorOutput.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace sim {
namespace {

// Past this much without a line's end the text goes out anyway.
constexpr std::size_t kHeld = 64 * 1024;

} // namespace

int DescriptorOutput::overflow(int c) {
    if (c == traits_type::eof())
        return sync() == 0 ? 0 : traits_type::eof();
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize size) {
    if (!failure_.empty())
        return 0;
    pending_.append(text, static_cast<std::size_t>(size));
    if ((pending_.size() >= kHeld || std::memchr(text, '\n', static_cast<std::size_t>(size))) &&
        !writeOut())
        return 0;
    return size;
}

int DescriptorOutput::sync() {
    return writeOut() ? 0 : -1;
}

bool DescriptorOutput::writeOut() {
    if (!failure_.empty())
        return false;
    std::size_t written = 0;
    while (written < pending_.size()) {
        const ssize_t count =
            ::write(descriptor_, pending_.data() + written, pending_.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        // A terminal another program left non-blocking takes the rest once it has room.
        if (count < 0 && errno == EAGAIN) {
            pollfd room{descriptor_, POLLOUT, 0};
            if (::poll(&room, 1, -1) >= 0)
                continue;
        }
        if (count <= 0) {
            // If poll was what failed, errno is its reason by now, and that is the one kept.
            failure_ = count < 0 ? std::strerror(errno) : "nothing could be written";
            pending_.clear();
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    pending_.clear();
    return true;
}

} // namespace sim
