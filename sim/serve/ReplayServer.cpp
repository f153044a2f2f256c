#include "ReplayServer.h"

#include "PageAssets.h"

#include <httplib.h>

namespace sim::serve {
namespace {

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
    : trace_(std::move(trace)), server_([](const httplib::Request& request) {
          return request.method == "GET" || request.method == "HEAD"
                     ? std::nullopt
                     : std::optional<RequestGuard::Refusal>(
                           {405, "a trace is only looked at (GET)"});
      }) {
    auto& routes = server_.routes();
    routes.set_payload_max_length(0);
    routes.Get("/trace", [this](const httplib::Request&, httplib::Response& response) {
        pageHeaders(response);
        response.set_content(trace_, "application/x-ndjson");
    });
    routes.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        const PageAsset* asset = findPageAsset(request.path);
        if (!asset)
            return GuardedServer::refuse(response, 404, "no such page");
        pageHeaders(response);
        response.set_content(asset->path == "/index.html" ? replayPage(asset->body)
                                                          : std::string(asset->body),
                             std::string(asset->type));
    });
}

ReplayServer::~ReplayServer() = default;

void ReplayServer::serve() {
    server_.serve();
}

void ReplayServer::stop() {
    server_.stop();
}

} // namespace sim::serve
