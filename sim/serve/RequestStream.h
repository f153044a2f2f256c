#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace sim::serve {

// One connection's socket as the HTTP library reads and writes it. Reading, which is all of a
// request's head and body, has one deadline and a limit in bytes, so that a client that sends
// slowly, or without end, holds a thread of the server for a bounded time only. What was read
// before (the head, in the waiting room) is read first.
class RequestStream final : public httplib::Stream {
  public:
    using Clock = std::chrono::steady_clock;

    RequestStream(int socket, Clock::time_point deadline, std::size_t readLimit,
                  std::string readBefore = {});

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return socket_; }

  private:
    bool waitToRead() const;

    int socket_;
    Clock::time_point deadline_;
    std::size_t readLeft_;
    std::string readBefore_;
    std::size_t readBeforeAt_ = 0;
    char buffer_[4096];
    std::size_t begin_ = 0, end_ = 0;
};

} // namespace sim::serve
