/*
 * Moves bytes between one connection's socket and the HTTP library. A read takes first the bytes
 * handed to the constructor, then what is left in the internal buffer, and only when both are used
 * up goes to the socket, where the deadline and the byte budget apply. A write depends on neither:
 * it waits a fixed time for the socket to take data.
 */
#include <serve/RequestStream.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace sim::serve {
namespace {

// How long a write may wait for a reader that does not read (a page gone to sleep).
constexpr int kWriteWaitMilliseconds = 5000;

using AddressOf = int (*)(int, sockaddr*, socklen_t*);

// The call is getpeername or getsockname. When it fails, ip and port keep the values they came
// with.
void addressOf(int socket, AddressOf call, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (call(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        port = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        port = ntohs(v6->sin6_port);
    }
    ip = text;
}

// A hangup or an error counts as ready too, so that the recv or send that follows reports it at
// once instead of the wait running to its end.
bool ready(int socket, short events, int milliseconds) {
    pollfd entry{socket, events, 0};
    return ::poll(&entry, 1, milliseconds) > 0 && (entry.revents & (events | POLLHUP | POLLERR));
}

} // namespace

// Bytes read before count against the limit. The min keeps the unsigned subtraction from wrapping:
// a limit of 100 with 150 bytes already read leaves 0.
RequestStream::RequestStream(int socket, Clock::time_point deadline, std::size_t readLimit,
                             std::string readBefore)
    : socket_(socket), deadline_(deadline),
      readLeft_(readLimit - std::min(readLimit, readBefore.size())),
      readBefore_(std::move(readBefore)) {}

bool RequestStream::waitToRead() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    // A negative timeout would make poll wait without end, so a deadline that has passed must be
    // caught before it.
    return left > 0 && ready(socket_, POLLIN, static_cast<int>(left));
}

bool RequestStream::is_readable() const {
    return readBeforeAt_ < readBefore_.size() || begin_ < end_ || waitToRead();
}

// A client that has gone shows as a socket that reads as ended.
bool RequestStream::is_writable() const {
    if (ready(socket_, POLLIN, 0)) {
        // Readable may mean data or the end of the stream; peeking tells them apart and leaves the
        // byte for read().
        char byte;
        if (::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            return false;
    }
    return ready(socket_, POLLOUT, kWriteWaitMilliseconds);
}

ssize_t RequestStream::read(char* ptr, size_t size) {
    if (readBeforeAt_ < readBefore_.size()) {
        const std::size_t taken = std::min(size, readBefore_.size() - readBeforeAt_);
        std::memcpy(ptr, readBefore_.data() + readBeforeAt_, taken);
        readBeforeAt_ += taken;
        return static_cast<ssize_t>(taken);
    }
    if (begin_ == end_) {
        ssize_t got = -1;
        // The socket can poll as readable and still give nothing; each new try waits only for what
        // remains until the deadline.
        do {
            if (readLeft_ == 0 || !waitToRead())
                return -1;
            got = ::recv(socket_, buffer_, std::min(sizeof buffer_, readLeft_), MSG_DONTWAIT);
        } while (got < 0 && (errno == EAGAIN || errno == EINTR));
        if (got <= 0)
            return got == 0 ? 0 : -1;
        begin_ = 0;
        end_ = static_cast<std::size_t>(got);
        readLeft_ -= end_;
    }
    const std::size_t taken = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, taken);
    begin_ += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    if (!ready(socket_, POLLOUT, kWriteWaitMilliseconds))
        return -1;
    // With MSG_NOSIGNAL a reader that has gone gives -1 here, not a SIGPIPE.
    return ::send(socket_, ptr, size, MSG_NOSIGNAL);
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    addressOf(socket_, ::getpeername, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    addressOf(socket_, ::getsockname, ip, port);
}

} // namespace sim::serve
