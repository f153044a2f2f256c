#include "DeviceServer.h"

#include "PageAssets.h"

#include <httplib.h>

namespace sim::serve {
namespace {

constexpr auto kStreamPause = std::chrono::seconds(2);
constexpr std::size_t kServerThreads = 16;

std::optional<std::string> header(const httplib::Request& request, const char* name) {
    if (!request.has_header(name))
        return std::nullopt;
    return request.get_header_value(name);
}

void answerJSON(httplib::Response& response, const nlohmann::json& value) {
    response.set_content(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json");
}

void refuse(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason + "\n", "text/plain; charset=utf-8");
}

nlohmann::json replyJSON(const LiveDevice::Reply& reply) {
    if (reply.ok)
        return {{"ok", true}, {"answer", reply.answer}};
    return {{"ok", false}, {"error", reply.error}, {"exit", reply.exit}};
}

// The request's JSON object, or nothing (and a refusal) when the body is none.
std::optional<nlohmann::json> bodyObject(const httplib::Request& request,
                                         httplib::Response& response) {
    auto body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        refuse(response, 400, "the body is no JSON object");
        return std::nullopt;
    }
    return body;
}

} // namespace

DeviceServer::DeviceServer(LiveDevice& device)
    : device_(device), server_(std::make_unique<httplib::Server>()) {
    server_->new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server_->set_payload_max_length(kBodyLimit);
    server_->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            auto refusal =
                guard_->check({request.method, header(request, "Host"), header(request, "Origin"),
                               header(request, "Sec-Fetch-Site"), header(request, "Content-Type")});
            if (!refusal)
                return httplib::Server::HandlerResponse::Unhandled;
            refuse(response, refusal->status, refusal->reason);
            return httplib::Server::HandlerResponse::Handled;
        });
    addRoutes();
}

DeviceServer::~DeviceServer() = default;

bool DeviceServer::bind(int port) {
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else if (server_->bind_to_port("127.0.0.1", port))
        port_ = port;
    if (port_ <= 0)
        return false;
    guard_.emplace(port_);
    return true;
}

void DeviceServer::serve() {
    server_->listen_after_bind();
}

void DeviceServer::stop() {
    server_->stop();
}

// The page's files come last: the first route whose pattern matches answers.
void DeviceServer::addRoutes() {
    addActions();
    addUpdates();
    server_->Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        const PageAsset* asset = findPageAsset(request.path);
        if (!asset)
            return refuse(response, 404, "no such page");
        response.set_header("Cache-Control", "no-store");
        response.set_header("X-Content-Type-Options", "nosniff");
        response.set_header("X-Frame-Options", "DENY");
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; frame-ancestors 'none'");
        response.set_content(std::string(asset->body), std::string(asset->type));
    });
}

void DeviceServer::addActions() {
    server_->Post("/command", [this](const httplib::Request& request, httplib::Response& response) {
        auto body = bodyObject(request, response);
        if (!body)
            return;
        if (!body->contains("line") || !body->at("line").is_string())
            return refuse(response, 400, "a command is {\"line\": \"...\"}");
        answerJSON(response, replyJSON(device_.run(body->at("line").get<std::string>())));
    });
    server_->Post("/clock", [this](const httplib::Request& request, httplib::Response& response) {
        auto body = bodyObject(request, response);
        if (!body)
            return;
        if (!body->contains("live") || !body->at("live").is_boolean())
            return refuse(response, 400, "the clock is {\"live\": true|false}");
        device_.setLive(body->at("live").get<bool>());
        answerJSON(response, {{"ok", true}});
    });
    server_->Post("/boot", [this](const httplib::Request& request, httplib::Response& response) {
        auto body = bodyObject(request, response);
        if (!body)
            return;
        std::vector<std::string> settings;
        for (const auto& setting : body->value("settings", nlohmann::json::array())) {
            if (!setting.is_string())
                return refuse(response, 400, "settings are KEY=VALUE strings");
            settings.push_back(setting.get<std::string>());
        }
        answerJSON(response, replyJSON(device_.boot(settings)));
    });
}

void DeviceServer::addUpdates() {
    server_->Get("/state", [this](const httplib::Request&, httplib::Response& response) {
        answerJSON(response, device_.snapshot());
    });
    server_->Get("/script", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"recorded.halvio\"");
        response.set_header("Cache-Control", "no-store");
        response.set_content(device_.script(request.get_param_value("expect") == "1"),
                             "text/plain; charset=utf-8");
    });
    server_->Get("/trace", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"session.halviotrace\"");
        response.set_header("Cache-Control", "no-store");
        response.set_content(device_.trace(), "application/x-ndjson");
    });
    server_->Get("/events", [this](const httplib::Request&, httplib::Response& response) {
        if (streams_.fetch_add(1) >= kStreamLimit) {
            --streams_;
            return refuse(response, 503, "too many update streams are open");
        }
        auto cursor = std::make_shared<LiveDevice::Cursor>();
        response.set_header("Cache-Control", "no-store");
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, cursor](std::size_t, httplib::DataSink& sink) {
                auto update = device_.nextUpdate(*cursor, kStreamPause);
                if (device_.stopping()) {
                    sink.done();
                    return true;
                }
                // A comment line now and then finds a reader that has gone.
                std::string message = update ? "data: " + *update + "\n\n" : ": waiting\n\n";
                return sink.write(message.data(), message.size());
            },
            [this](bool) { --streams_; });
    });
}

} // namespace sim::serve
