#pragma once

#include <serve/GuardedServer.h>
#include <serve/LiveDevice.h>

#include <Device/ErrorOr.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace sim::serve {

// The page's server: the page's files, its actions as halvio lines, and the device's updates as
// server-sent events. It listens on the loopback address only and answers only requests that
// the RequestGuard lets through; a request body is at most kBodyLimit bytes.
class DeviceServer final {
  public:
    static constexpr std::size_t kBodyLimit = 64 * 1024;
    // Update streams open at once; each holds one of the server's threads.
    static constexpr int kStreamLimit = 6;

    explicit DeviceServer(LiveDevice& device);
    ~DeviceServer();
    DeviceServer(const DeviceServer&) = delete;
    DeviceServer& operator=(const DeviceServer&) = delete;

    // Binds 127.0.0.1 at the port (0: any free one), or says why it cannot.
    platform::ErrorOr<void> bind(int port) { return server_.bind(port); }
    int port() const { return server_.port(); }
    // Answers requests until stop().
    void serve();
    void stop();

  private:
    void addRoutes();
    void addActions();
    void addUpdates();

    LiveDevice& device_;
    GuardedServer server_;
    std::atomic<int> streams_ = 0;
};

} // namespace sim::serve
