#include "ReplayServer.h"

#include "OneRequestServer.h"
#include "PageAssets.h"

#include <httplib.h>

namespace sim::serve {
namespace {

std::optional<std::string> header(const httplib::Request& request, const char* name) {
    if (!request.has_header(name))
        return std::nullopt;
    return request.get_header_value(name);
}

void refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

void pageHeaders(httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
}

// The live page, told to play a trace instead of following a device.
std::string replayPage(std::string_view page) {
    std::string text(page);
    const std::string body = "<body>";
    if (auto at = text.find(body); at != std::string::npos)
        text.replace(at, body.size(), "<body data-mode=\"replay\">");
    return text;
}

} // namespace

ReplayServer::ReplayServer(std::string trace)
    : trace_(std::move(trace)), server_(std::make_unique<OneRequestServer>()) {
    server_->set_payload_max_length(0);
    server_->set_pre_routing_handler([this](const httplib::Request& request,
                                            httplib::Response& response) {
        auto refusal = guard_->check({request.method, request.path, header(request, "Host"),
                                      header(request, "Origin"), header(request, "Sec-Fetch-Site"),
                                      header(request, "Content-Type")});
        if (!refusal && request.method != "GET" && request.method != "HEAD")
            refusal = RequestGuard::Refusal{405, "a trace is only looked at (GET)"};
        if (!refusal)
            return httplib::Server::HandlerResponse::Unhandled;
        refuse(response, refusal->status, refusal->reason);
        return httplib::Server::HandlerResponse::Handled;
    });
    server_->Get("/trace", [this](const httplib::Request&, httplib::Response& response) {
        pageHeaders(response);
        response.set_content(trace_, "application/x-ndjson");
    });
    server_->Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        const PageAsset* asset = findPageAsset(request.path);
        if (!asset)
            return refuse(response, 404, "no such page");
        pageHeaders(response);
        response.set_content(asset->path == "/index.html" ? replayPage(asset->body)
                                                          : std::string(asset->body),
                             std::string(asset->type));
    });
}

ReplayServer::~ReplayServer() = default;

bool ReplayServer::bind(int port) {
    port_ = server_->bindLoopback(port);
    if (port_ <= 0)
        return false;
    guard_.emplace(port_);
    return true;
}

void ReplayServer::serve() {
    server_->listen_after_bind();
}

void ReplayServer::stop() {
    server_->stop();
}

} // namespace sim::serve
