#pragma once

#include "GuardedServer.h"

#include <Device/ErrorOr.h>

#include <string>

namespace sim::serve {

// halvio show's server: the page in replay mode and the trace it plays. It only reads: nothing
// of a trace drives a device. Like the live page's server it listens on the loopback address
// only and answers only requests the RequestGuard lets through.
class ReplayServer final {
  public:
    explicit ReplayServer(std::string trace);
    ~ReplayServer();
    ReplayServer(const ReplayServer&) = delete;
    ReplayServer& operator=(const ReplayServer&) = delete;

    // Binds 127.0.0.1 at the port (0: any free one), or says why it cannot.
    platform::ErrorOr<void> bind(int port) { return server_.bind(port); }
    int port() const { return server_.port(); }
    void serve();
    void stop();

  private:
    std::string trace_;
    GuardedServer server_;
};

} // namespace sim::serve
