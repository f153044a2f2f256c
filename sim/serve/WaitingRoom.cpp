/*
 * One thread owns the waiting connections; others only add to the arrivals under the mutex and
 * write a byte to a pipe that wakes its poll. Each round takes in the arrivals, closes those over
 * capacity or past their deadline, polls the rest and reads what came. A finished head is handed
 * to the callback on this same thread, so a callback that blocks holds up the whole room.
 */
#include <serve/WaitingRoom.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim::serve {
namespace {

// Descriptors kept for what else the process has open: the device, its processes, the files.
constexpr std::size_t kOtherDescriptors = 128;

// Whether the head has ended: a blank line, after CRLF or a bare LF, looked for from where the
// bytes just read could complete one.
bool headEnded(const std::string& read, std::size_t from) {
    // The ending may be split between reads: with 10 bytes held that end in CR LF CR, the LF at
    // index 10 completes it, and the search starts at 7.
    from = from > 3 ? from - 3 : 0;
    return read.find("\r\n\r\n", from) != std::string::npos ||
           read.find("\n\n", from) != std::string::npos;
}

int millisecondsUntil(WaitingRoom::Clock::time_point deadline) {
    // Rounded up, as rounding down would make poll return at once, over and over, in the last part
    // of a millisecond. The clamp also takes in the far-off time used when nobody waits.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - WaitingRoom::Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

} // namespace

WaitingRoom::WaitingRoom(std::size_t capacity, Ready ready)
    : capacity_(std::max<std::size_t>(capacity, 1)), ready_(std::move(ready)) {
    // Non-blocking, so that a full pipe never holds up enter() and draining ends when it is empty.
    // Without a pipe, poll skips the negative descriptor and the room relies on its timeout of at
    // most a second.
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

WaitingRoom::~WaitingRoom() {
    stop();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::size_t WaitingRoom::capacityOfThisProcess() {
    rlimit open = {};
    if (::getrlimit(RLIMIT_NOFILE, &open) != 0 || open.rlim_cur == RLIM_INFINITY)
        return 4096;
    const auto most = static_cast<std::size_t>(open.rlim_cur);
    // A limit of 1024 gives 896 places; one of 200 is too small to set 128 aside, so half of it,
    // 100, is used.
    return most > 2 * kOtherDescriptors ? most - kOtherDescriptors : most / 2;
}

void WaitingRoom::enter(int socket, Clock::time_point deadline) {
    {
        std::lock_guard lock(mutex_);
        // The room owns the socket from this call on, so one that comes too late is closed here.
        if (stopping_) {
            ::close(socket);
            return;
        }
        arrived_.push_back({socket, deadline, {}});
    }
    const char wake = 1;
    [[maybe_unused]] auto written = ::write(wake_[1], &wake, 1);
}

void WaitingRoom::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    const char wake = 1;
    [[maybe_unused]] auto written = ::write(wake_[1], &wake, 1);
    // The room's thread closes what still waits before it ends. The callback runs on that thread
    // and so must not call stop(), which would join itself.
    thread_.join();
}

void WaitingRoom::takeArrivals(std::vector<Waiting>& waiting) {
    std::lock_guard lock(mutex_);
    for (auto& arrival : arrived_)
        waiting.push_back(std::move(arrival));
    arrived_.clear();
}

bool WaitingRoom::readFrom(Waiting& connection) {
    char buffer[4096];
    for (;;) {
        const std::size_t before = connection.read.size();
        // Never 0, because a connection leaves on reaching the limit; a recv of 0 bytes would look
        // like a closed end.
        const std::size_t room = std::min(sizeof buffer, kHeadLimit - before);
        const ssize_t got = ::recv(connection.socket, buffer, room, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return false;
        if (got <= 0) {
            // Gone, or its end closed before the head ended: there is nothing to answer.
            ::close(connection.socket);
            return true;
        }
        connection.read.append(buffer, static_cast<std::size_t>(got));
        if (headEnded(connection.read, before) || connection.read.size() >= kHeadLimit) {
            // From here the socket is the callback's to close.
            ready_(connection.socket, std::move(connection.read), connection.deadline);
            return true;
        }
    }
}

void WaitingRoom::run() {
    std::vector<Waiting> waiting; // in the order they came
    for (;;) {
        takeArrivals(waiting);
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
        }
        // New arrivals go to the back and the order is kept, so the front has waited longest.
        while (waiting.size() > capacity_) {
            ::close(waiting.front().socket);
            waiting.erase(waiting.begin());
        }
        const auto now = Clock::now();
        std::erase_if(waiting, [now](const Waiting& connection) {
            if (connection.deadline > now)
                return false;
            ::close(connection.socket);
            return true;
        });
        // The pipe takes entry 0, so connection i is entry i + 1; the list must not change between
        // here and the reading below.
        std::vector<pollfd> ready{{wake_[0], POLLIN, 0}};
        auto soonest = Clock::time_point::max();
        for (const auto& connection : waiting) {
            ready.push_back({connection.socket, POLLIN, 0});
            soonest = std::min(soonest, connection.deadline);
        }
        // At least once a second, should a wake be lost.
        const int timeout = std::min(millisecondsUntil(soonest), 1000);
        if (::poll(ready.data(), ready.size(), timeout) < 0 && errno != EINTR)
            break;
        char drained[64];
        // Bytes left in the pipe would make the next poll return at once.
        while (::read(wake_[0], drained, sizeof drained) > 0) {
        }
        std::vector<Waiting> staying;
        for (std::size_t i = 0; i < waiting.size(); ++i)
            if (ready[i + 1].revents == 0 || !readFrom(waiting[i]))
                staying.push_back(std::move(waiting[i]));
        waiting = std::move(staying);
    }
    // Sockets that entered after the last round took its arrivals are closed too.
    takeArrivals(waiting);
    for (const auto& connection : waiting)
        ::close(connection.socket);
}

} // namespace sim::serve
