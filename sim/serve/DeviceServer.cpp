#include <serve/DeviceServer.h>

#include <assets/PageAssets.h>
#include <support/JSONText.h>

#include <serve/PageLines.h>

#include <runner/LineRecord.h>

#include <httplib.h>

namespace sim::serve {
namespace {

constexpr auto kStreamPause = std::chrono::seconds(2);
// A connection holds a thread while its body arrives, up to the request's deadline (its head
// arrives in the server's waiting room), and while it streams updates: enough threads that a
// crowd of slow bodies leaves some for the page.
constexpr std::size_t kServerThreads = 128;

void answerJSON(httplib::Response& response, const nlohmann::json& value) {
    response.set_content(jsonText(value), "application/json");
}

void refuse(httplib::Response& response, int status, const std::string& reason) {
    GuardedServer::refuse(response, status, reason);
}

// An answer shown as text is sent as its text.
nlohmann::json replyJSON(const LineOutcome& outcome) {
    auto record = LineRecord::of(0, {}, outcome);
    if (outcome.answered() && record.answer.is_null() && !outcome.answer().text.empty())
        record.answer = outcome.answer().text;
    return record.toJSON(LineRecord::Form::reply);
}

// The request's body as it arrives, whatever its transfer encoding, up to the limit; nothing (and
// a refusal) past the limit or when it ends early. Nothing past the limit is kept.
std::optional<std::string> readBody(const httplib::ContentReader& reader,
                                    httplib::Response& response) {
    std::string body;
    bool tooLarge = false;
    const bool whole = reader([&](const char* data, std::size_t size) {
        tooLarge = size > DeviceServer::kBodyLimit - body.size();
        if (!tooLarge)
            body.append(data, size);
        return !tooLarge;
    });
    if (tooLarge || response.status == 413) {
        refuse(response, 413, "a request's body is at most 64 KiB");
        return std::nullopt;
    }
    if (!whole) {
        refuse(response, 400, "the body ended before its end");
        return std::nullopt;
    }
    return body;
}

// The request's JSON object, or nothing (and a refusal) when the body is none.
std::optional<nlohmann::json> bodyObject(const httplib::ContentReader& reader,
                                         httplib::Response& response) {
    auto text = readBody(reader, response);
    if (!text)
        return std::nullopt;
    auto body = nlohmann::json::parse(*text, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        refuse(response, 400, "the body is no JSON object");
        return std::nullopt;
    }
    return body;
}

} // namespace

DeviceServer::DeviceServer(LiveDevice& device) : device_(device) {
    auto& routes = server_.routes();
    server_.setThreads(kServerThreads);
    routes.set_payload_max_length(kBodyLimit);
    addRoutes();
}

DeviceServer::~DeviceServer() = default;

void DeviceServer::serve() {
    server_.serve();
}

void DeviceServer::stop() {
    server_.stop();
}

// The page's files come last: the first route whose pattern matches answers.
void DeviceServer::addRoutes() {
    auto& routes = server_.routes();
    addActions();
    addUpdates();
    routes.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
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

// Every action reads its body through the limit, a POST to no action included: the library
// would read a body no handler takes whole, however long.
void DeviceServer::addActions() {
    auto& routes = server_.routes();
    using httplib::ContentReader, httplib::Request, httplib::Response;
    routes.Post("/command",
                [this](const Request&, Response& response, const ContentReader& reader) {
                    auto body = bodyObject(reader, response);
                    if (!body)
                        return;
                    auto text = commandText(*body);
                    if (!text)
                        return refuse(response, 400, text.error());
                    answerJSON(response, replyJSON(device_.run(*text)));
                });
    routes.Post("/clock", [this](const Request&, Response& response, const ContentReader& reader) {
        auto body = bodyObject(reader, response);
        if (!body)
            return;
        if (!body->contains("live") || !body->at("live").is_boolean())
            return refuse(response, 400, "the clock is {\"live\": true|false}");
        device_.setLive(body->at("live").get<bool>());
        answerJSON(response, {{"ok", true}});
    });
    routes.Post("/boot", [this](const Request&, Response& response, const ContentReader& reader) {
        auto body = bodyObject(reader, response);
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
    routes.Post(".*", [](const Request&, Response& response, const ContentReader& reader) {
        if (readBody(reader, response))
            refuse(response, 404, "no such action");
    });
}

void DeviceServer::addUpdates() {
    auto& routes = server_.routes();
    routes.Get("/state", [this](const httplib::Request&, httplib::Response& response) {
        answerJSON(response, device_.snapshot());
    });
    routes.Get("/script", [this](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"recorded.halvio\"");
        response.set_header("Cache-Control", "no-store");
        response.set_content(device_.script(request.get_param_value("expect") == "1"),
                             "text/plain; charset=utf-8");
    });
    routes.Get("/trace", [this](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"session.halviotrace\"");
        response.set_header("Cache-Control", "no-store");
        response.set_content(device_.trace(), "application/x-ndjson");
    });
    routes.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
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
