#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace sim::serve {

// The HTTP library's server, answering one request on each connection and then closing it. No
// byte a client sends after a request's head and body is ever read as another request, so a
// request refused before its body was read cannot carry a second one inside that body. Each
// connection's head and body must arrive within kDeadline and kReadLimit bytes. Until its head
// has all come, a connection waits in the WaitingRoom, holding none of the threads that answer,
// so that connections that send nothing cannot keep the page's own requests waiting. Its port
// is its own: the library's default shares a port with any other server that asks, so that two
// devices would answer one address by turns.
class OneRequestServer final : public httplib::Server {
  public:
    static constexpr auto kDeadline = std::chrono::seconds(5);
    static constexpr std::size_t kReadLimit = 512 * 1024;

    OneRequestServer();
    // How many threads answer requests whose head has come; before it listens.
    void setThreads(std::size_t threads) { threads_ = threads; }
    // Binds 127.0.0.1 at the port (0: any free one), with room in the queue of connections not
    // yet taken for a crowd that arrives at once (the library's holds 5); the port, or 0.
    int bindLoopback(int port);
    // Why the port cannot be had, as binding it again says ("the port is in use").
    static std::string whyNotBound(int port);

  private:
    class Queue;

    // Where the library hands each connection it accepts: into the waiting room.
    bool process_and_close_socket(int socket) override;
    // A connection whose head has come, answered on a thread of the pool and closed.
    void answer(int socket, std::string head, std::chrono::steady_clock::time_point deadline);

    std::size_t threads_ = CPPHTTPLIB_THREAD_POOL_COUNT;
    std::atomic<Queue*> queue_ = nullptr; // while the server listens

    // The library's own reading and answering of one request on the stream. Its releases differ
    // in what it takes: Debian 12's the stream alone, later ones the two ends' addresses too.
    template <typename Server> static bool processRequest(Server& server, httplib::Stream& stream) {
        bool closedByClient = false;
        if constexpr (requires { server.process_request(stream, true, closedByClient, nullptr); }) {
            return server.process_request(stream, true, closedByClient, nullptr);
        } else {
            std::string remoteAddress, localAddress;
            int remotePort = 0, localPort = 0;
            stream.get_remote_ip_and_port(remoteAddress, remotePort);
            stream.get_local_ip_and_port(localAddress, localPort);
            return server.process_request(stream, remoteAddress, remotePort, localAddress,
                                          localPort, true, closedByClient, nullptr);
        }
    }
};

} // namespace sim::serve
