/*
 * Pushes a text through a connected socket, send by send, until none is left.
 */
#include <protocol/SocketSend.h>

#include <cerrno>
#include <sys/socket.h>
#include <sys/types.h>

namespace sim {

bool sendAll(int socket, std::string_view text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        ssize_t count = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        // An interrupted send moved nothing, so the same bytes are tried again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace sim
