/*
 * Keeps one launcher process and asks it for hosts over a socket pair. The constructor starts it,
 * launch sends one request and waits for one reply, and stop closes the socket and reaps the
 * process. A negative control_ marks a launcher that never started or was given up, and launch
 * then returns nothing at once.
 */
#include <device/HostLauncher.h>

#include <protocol/HostDescriptors.h>
#include <script/NumberWord.h>
#include <support/Spawner.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {
namespace {

// How long the launcher may take to fork a host before halvio starts hosts itself.
constexpr int kLaunchMilliseconds = 5000;

} // namespace

HostLauncher::HostLauncher(const std::filesystem::path& hostExecutable) {
    int control[2];
    // As subreaper, this process becomes the parent of hosts whose own parent has exited, which is
    // what lets it wait for them. SOCK_SEQPACKET keeps message boundaries, so one recv takes one
    // whole reply.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 ||
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, control) != 0)
        return;
    auto started = Spawner::start(
        {{hostExecutable.string(), "launcher"}, false, hostDescriptors(control[1], STDERR_FILENO)});
    ::close(control[1]);
    if (!started) {
        ::close(control[0]);
        return;
    }
    pid_ = started->pid;
    control_ = control[0];
    stopped_ = SignalCleanup::stopProcess(pid_);
}

HostLauncher::~HostLauncher() {
    stop();
}

// Closing its socket ends the launcher.
void HostLauncher::stop() {
    // The socket must close before the wait below, which has no time limit.
    if (control_ >= 0)
        ::close(control_);
    control_ = -1;
    while (pid_ > 0 && ::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    stopped_ = {};
}

std::optional<pid_t> HostLauncher::launch(const std::string& role, int protocol, int console) {
    if (control_ < 0)
        return std::nullopt;
    std::string text = role + " " + std::to_string(::getpid());
    iovec part = {text.data(), text.size()};
    // Control data for two descriptors, aligned because it is written through a cmsghdr pointer.
    // The receiver gets duplicates, so the caller still has to close its own.
    alignas(cmsghdr) char room[CMSG_SPACE(2 * sizeof(int))] = {};
    msghdr message = {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = room;
    message.msg_controllen = sizeof room;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(2 * sizeof(int));
    const int descriptors[] = {protocol, console};
    std::memcpy(CMSG_DATA(header), descriptors, sizeof descriptors);
    char reply[32] = {};
    pollfd ready = {control_, POLLIN, 0};
    ssize_t sent, received = -1;
    // MSG_NOSIGNAL turns a launcher that has gone into an error here instead of a SIGPIPE.
    while ((sent = ::sendmsg(control_, &message, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    if (sent == static_cast<ssize_t>(text.size()) && ::poll(&ready, 1, kLaunchMilliseconds) == 1)
        received = ::recv(control_, reply, sizeof reply - 1, 0);
    std::string_view answer(reply, received > 0 ? static_cast<std::size_t>(received) : 0);
    if (answer.ends_with('\n'))
        answer.remove_suffix(1);
    // The reply is the host's process ID in decimal, so "4242" and a newline give 4242. A timeout,
    // a closed socket or other text ends up as 0, which counts as failure.
    const pid_t host = parseDecimal<pid_t>(answer).value_or(0);
    if (host <= 0) {
        // A launcher that failed once is not asked again.
        if (pid_ > 0)
            ::kill(pid_, SIGKILL);
        // The kill comes first because a stuck launcher might not notice its socket closing, and
        // stop would wait for it forever.
        stop();
        return std::nullopt;
    }
    return host;
}

} // namespace sim
