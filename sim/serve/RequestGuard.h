#pragma once

#include <optional>
#include <string>

namespace sim::serve {

// Keeps the page's server to the page itself. The server listens on the loopback address only,
// but a page of another site open in the same browser can still reach it: by a name of its own
// made to resolve to 127.0.0.1 (DNS rebinding, seen in the Host header), or by sending requests
// across sites (seen in Origin and Sec-Fetch-Site). Only requests that name this server in
// Host are answered, and only the page's own read or change anything: another site may open
// the page itself, its entry, and nothing more (else a few of its frames could hold every update
// stream, or read the recording).
class RequestGuard final {
  public:
    // What the guard looks at in a request; a header that is missing is nothing.
    struct Request {
        std::string method;
        std::string path;
        std::optional<std::string> host;
        std::optional<std::string> origin;
        std::optional<std::string> fetchSite; // Sec-Fetch-Site
        std::optional<std::string> contentType;
    };
    struct Refusal {
        int status;
        std::string reason;
    };

    explicit RequestGuard(int port);

    std::optional<Refusal> check(const Request& request) const;

  private:
    bool isOwnHost(const std::string& host) const;
    bool isOwnOrigin(const std::string& origin) const;
    bool isFromAnotherSite(const Request& request) const;

    std::string port_;
};

} // namespace sim::serve
