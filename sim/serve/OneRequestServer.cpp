#include <serve/OneRequestServer.h>

#include <serve/RequestStream.h>
#include <serve/WaitingRoom.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace sim::serve {
namespace {

constexpr auto kDrainTime = std::chrono::seconds(1);
constexpr std::size_t kDrainLimit = 256 * 1024;

// Ends the connection after its answer. What the client sent and the server did not read (the
// body of a refused request) is read and dropped for a moment first, as closing a socket with
// unread bytes resets the connection and can take the answer with it.
void closeAfterAnswer(int socket) {
    ::shutdown(socket, SHUT_WR);
    const auto until = RequestStream::Clock::now() + kDrainTime;
    char dropped[4096];
    for (std::size_t total = 0; total < kDrainLimit;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - RequestStream::Clock::now())
                              .count();
        pollfd entry{socket, POLLIN, 0};
        if (left <= 0 || ::poll(&entry, 1, static_cast<int>(left)) <= 0)
            break;
        const ssize_t got = ::recv(socket, dropped, sizeof dropped, MSG_DONTWAIT);
        if (got <= 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    ::close(socket);
}

void ownPortOnly(int socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

} // namespace

// The library's pool of threads, with the waiting room before it: a connection goes to a thread
// only once its head has come. The room stops before the pool, so none leaves it for a pool that
// is gone. The library's releases differ in what enqueue gives back; the pool's is passed on.
class OneRequestServer::Queue final : public httplib::TaskQueue {
  public:
    using Enqueued = decltype(std::declval<httplib::TaskQueue&>().enqueue({}));

    Queue(OneRequestServer& server, std::size_t threads)
        : server_(server), pool_(threads),
          room_(WaitingRoom::capacityOfThisProcess(),
                [this](int socket, std::string head, WaitingRoom::Clock::time_point deadline) {
                    pool_.enqueue([this, socket, head = std::move(head), deadline] {
                        server_.answer(socket, head, deadline);
                    });
                }) {
        server_.queue_ = this;
    }
    ~Queue() override { server_.queue_ = nullptr; }

    Enqueued enqueue(std::function<void()> task) override { return pool_.enqueue(std::move(task)); }
    void shutdown() override {
        room_.stop();
        pool_.shutdown();
    }
    void enter(int socket) { room_.enter(socket, WaitingRoom::Clock::now() + kDeadline); }

  private:
    OneRequestServer& server_;
    httplib::ThreadPool pool_;
    WaitingRoom room_;
};

OneRequestServer::OneRequestServer() {
    set_socket_options(ownPortOnly);
    new_task_queue = [this] { return new Queue(*this, threads_); };
}

int OneRequestServer::bindLoopback(int port) {
    int bound = 0;
    if (port == 0)
        bound = bind_to_any_port("127.0.0.1");
    else if (bind_to_port("127.0.0.1", port))
        bound = port;
    if (bound <= 0)
        return 0;
    ::listen(svr_sock_, SOMAXCONN);
    return bound;
}

std::string OneRequestServer::whyNotBound(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return std::strerror(errno);
    ownPortOnly(probe);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int result = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(probe);
    if (result == 0)
        return "it could not be bound";
    if (error == EADDRINUSE)
        return "the port is in use";
    return std::strerror(error);
}

bool OneRequestServer::process_and_close_socket(int socket) {
    if (Queue* queue = queue_.load()) {
        queue->enter(socket);
        return true;
    }
    ::close(socket);
    return false;
}

void OneRequestServer::answer(int socket, std::string head,
                              std::chrono::steady_clock::time_point deadline) {
    {
        RequestStream stream(socket, deadline, kReadLimit, std::move(head));
        processRequest(*this, stream);
    }
    closeAfterAnswer(socket);
}

} // namespace sim::serve
