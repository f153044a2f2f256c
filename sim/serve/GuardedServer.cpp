/*
 * Puts a check in front of the HTTP server's routes: the guard looks at each request first, then
 * the page's own check, and a refused request is answered here without reaching a route. The
 * constructor installs the handler, but the guard it uses is made only in bind(), once the real
 * port is known. So bind() must succeed before serve() is called.
 */
#include <serve/GuardedServer.h>

#include <serve/OneRequestServer.h>

#include <httplib.h>

namespace sim::serve {

GuardedServer::GuardedServer(Check pageCheck)
    : server_(std::make_unique<OneRequestServer>()), pageCheck_(std::move(pageCheck)) {
    // The handler holds this, so the object must stay where it is; the deleted copy operations
    // also leave it without a move.
    server_->set_pre_routing_handler([this](const httplib::Request& request,
                                            httplib::Response& response) {
        auto refusal = guard_->check({request.method, request.path, header(request, "Host"),
                                      header(request, "Origin"), header(request, "Sec-Fetch-Site"),
                                      header(request, "Content-Type")});
        // The page's check runs only on requests the guard let through.
        if (!refusal && pageCheck_)
            refusal = pageCheck_(request);
        if (!refusal)
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(response, refusal->status, refusal->reason);
        return httplib::Server::HandlerResponse::Handled;
    });
}

GuardedServer::~GuardedServer() = default;

platform::ErrorOr<void> GuardedServer::bind(int port) {
    port_ = server_->bindLoopback(port);
    if (port_ <= 0)
        return platform::Error{"cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                               OneRequestServer::whyNotBound(port)};
    // With port 0 the guard gets the port the system chose, not the 0 asked for.
    guard_.emplace(port_);
    return {};
}

httplib::Server& GuardedServer::routes() {
    return *server_;
}

void GuardedServer::setThreads(std::size_t threads) {
    server_->setThreads(threads);
}

void GuardedServer::serve() {
    server_->listen_after_bind();
}

void GuardedServer::stop() {
    server_->stop();
}

void GuardedServer::refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

std::optional<std::string> GuardedServer::header(const httplib::Request& request,
                                                 const char* name) {
    if (!request.has_header(name))
        return std::nullopt;
    return request.get_header_value(name);
}

} // namespace sim::serve
