/*
 * Forks a host for each launch read from the control socket and answers with its process number,
 * or 0 when none was started. serveLaunches forks twice: a middle process forks the host, writes
 * the host's number to a pipe and exits, which orphans the host so that it can pass to halvio. The
 * launcher reads the pipe and reaps the middle process before it answers, while becomeHost waits
 * for its new parent and then serves the role.
 */
#include <host/HostLaunches.h>

#include <protocol/HostDescriptors.h>
#include <protocol/SocketSend.h>
#include <script/NumberWord.h>
#include <support/Spawner.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {
namespace {

// One launch request: its text and the two descriptors it carries; false when the socket closed.
bool receiveLaunch(int control, std::string& text, int& protocol, int& console) {
    char bytes[256];
    iovec part = {bytes, sizeof bytes - 1};
    alignas(cmsghdr) char room[CMSG_SPACE(2 * sizeof(int))];
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    ssize_t count;
    while ((count = ::recvmsg(control, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (count <= 0)
        return false;
    text.assign(bytes, static_cast<std::size_t>(count));
    // Both stay -1 unless one header carries exactly two descriptors; serveLaunches then forks
    // nothing and answers 0.
    protocol = console = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(2 * sizeof(int))) {
            const int* descriptors = reinterpret_cast<const int*>(CMSG_DATA(header));
            protocol = descriptors[0];
            console = descriptors[1];
        }
    return true;
}

// The host, once it is halvio's child: the launcher's own child left it, so that it came to
// halvio, which takes in the processes left to it. It dies with halvio, as a host halvio forks.
[[noreturn]] void becomeHost(const std::string& role, pid_t halvio, int protocol, int console,
                             const int found[2],
                             const std::function<int(const std::string&)>& serve) {
    ::close(found[0]);
    ::close(found[1]);
    // The parent is the middle process until that one exits. A parent of 1 means that init took
    // the host in instead of halvio, so the wait would never end.
    while (::getppid() != halvio)
        if (::getppid() == 1)
            ::_exit(127);
        else
            ::usleep(50);
    if (!Spawner::becomeChild(hostDescriptors(protocol, console), halvio))
        ::_exit(127);
    std::exit(serve(role));
}

} // namespace

int serveLaunches(int control, const std::function<int(const std::string&)>& serve) {
    for (std::string text; true;) {
        int protocol = -1, console = -1;
        if (!receiveLaunch(control, text, protocol, console))
            return 0;
        const auto space = text.find(' ');
        const std::string role = text.substr(0, space);
        // From "app 4242" come the role app and halvio 4242; with no space or no readable number
        // halvio is 0, and nothing is forked.
        const pid_t halvio =
            space == std::string::npos
                ? 0
                : parseDecimal<pid_t>(std::string_view(text).substr(space + 1)).value_or(0);
        int found[2];
        pid_t host = 0;
        if (protocol >= 0 && console >= 0 && halvio > 0 && ::pipe2(found, O_CLOEXEC) == 0) {
            const pid_t middle = ::fork();
            if (middle == 0) {
                const pid_t child = ::fork();
                if (child == 0)
                    becomeHost(role, halvio, protocol, console, found, serve);
                // A failed fork writes -1, which is answered as 0. The _exit after it skips the
                // exit handlers and buffered output copied from the launcher.
                [[maybe_unused]] auto told = ::write(found[1], &child, sizeof child);
                ::_exit(0);
            }
            ::close(found[1]);
            if (middle < 0 || ::read(found[0], &host, sizeof host) != sizeof host)
                host = 0;
            ::close(found[0]);
            while (middle > 0 && ::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        // The host holds its own copies from the fork. Left open here, these would pile up with
        // each launch and keep the other ends from seeing the host close.
        if (protocol >= 0)
            ::close(protocol);
        if (console >= 0)
            ::close(console);
        if (!sendAll(control, std::to_string(host > 0 ? host : 0) + "\n"))
            return 0;
    }
}

} // namespace sim
