#pragma once

#include "RequestGuard.h"

#include <memory>
#include <optional>
#include <string>

namespace sim::serve {

class OneRequestServer;

// halvio show's server: the page in replay mode and the trace it plays. It only reads: nothing
// of a trace drives a device. Like the live page's server it listens on the loopback address
// only and answers only requests the RequestGuard lets through.
class ReplayServer final {
  public:
    explicit ReplayServer(std::string trace);
    ~ReplayServer();
    ReplayServer(const ReplayServer&) = delete;
    ReplayServer& operator=(const ReplayServer&) = delete;

    // Binds 127.0.0.1 at the port (0: any free one); false when it cannot.
    bool bind(int port);
    int port() const { return port_; }
    void serve();
    void stop();

  private:
    std::string trace_;
    std::unique_ptr<OneRequestServer> server_;
    int port_ = 0;
    std::optional<RequestGuard> guard_;
};

} // namespace sim::serve
