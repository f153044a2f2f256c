#pragma once

#include <serve/RequestGuard.h>

#include <Device/ErrorOr.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace sim::serve {

class OneRequestServer;

// The loopback server under both pages (the live device's and halvio show's): one request a
// connection, and each request let through by the RequestGuard, then by the page's own check
// where it has one, before any route sees it.
class GuardedServer final {
  public:
    using Check = std::function<std::optional<RequestGuard::Refusal>(const httplib::Request&)>;

    explicit GuardedServer(Check pageCheck = {});
    ~GuardedServer();
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // Binds 127.0.0.1 at the port (0: any free one), or says why it cannot.
    platform::ErrorOr<void> bind(int port);
    int port() const { return port_; }
    // Where the page adds its routes and settings.
    httplib::Server& routes();
    // How many threads answer requests whose head has come (the library's own count unless
    // told); before serve().
    void setThreads(std::size_t threads);
    // Answers requests until stop().
    void serve();
    void stop();

    // A refusal as the pages answer one: its status, and its reason as plain text.
    static void refuse(httplib::Response& response, int status, const std::string& reason);
    // A request's header, or nothing when it has none of that name.
    static std::optional<std::string> header(const httplib::Request& request, const char* name);

  private:
    std::unique_ptr<OneRequestServer> server_;
    int port_ = 0;
    std::optional<RequestGuard> guard_;
    Check pageCheck_;
};

} // namespace sim::serve
