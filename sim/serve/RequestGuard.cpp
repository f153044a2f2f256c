#include <serve/RequestGuard.h>

namespace sim::serve {
namespace {

constexpr const char* kLoopbackNames[] = {"127.0.0.1", "localhost"};

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

RequestGuard::RequestGuard(int port) : port_(std::to_string(port)) {}

bool RequestGuard::isOwnHost(const std::string& host) const {
    // The port is part of the match: on port 8765, "LocalHost:8765" passes, while a bare
    // "localhost" does not.
    for (const char* name : kLoopbackNames)
        if (lowered(host) == std::string(name) + ":" + port_)
            return true;
    return false;
}

bool RequestGuard::isOwnOrigin(const std::string& origin) const {
    const std::string scheme = "http://";
    // The scheme is tested first, so substr cannot start past the end of a short origin such as
    // "null".
    return lowered(origin).starts_with(scheme) && isOwnHost(origin.substr(scheme.size()));
}

// A browser names where a request comes from in Sec-Fetch-Site ("same-site" is another port or
// name of this machine, which is another site here), and in Origin; a client that is no browser
// sends neither.
bool RequestGuard::isFromAnotherSite(const Request& request) const {
    if (request.origin && !isOwnOrigin(*request.origin))
        return true;
    return request.fetchSite && *request.fetchSite != "same-origin" && *request.fetchSite != "none";
}

std::optional<RequestGuard::Refusal> RequestGuard::check(const Request& request) const {
    if (!request.host || !isOwnHost(*request.host))
        return Refusal{421, "this server answers only to http://127.0.0.1:" + port_ + "/"};
    if (request.method == "GET" || request.method == "HEAD") {
        if (request.path != "/" && isFromAnotherSite(request))
            return Refusal{403, "another site may open the page, and read nothing of it"};
        return std::nullopt;
    }
    if (request.method != "POST")
        return Refusal{405, "the page only reads (GET) and acts (POST)"};
    if (isFromAnotherSite(request))
        return Refusal{403, "requests from another site may not drive the device"};
    // A form of another site cannot send JSON without the browser asking this server first,
    // which it never allows.
    if (!request.contentType || !lowered(*request.contentType).starts_with("application/json"))
        return Refusal{415, "actions are JSON (Content-Type: application/json)"};
    return std::nullopt;
}

} // namespace sim::serve
