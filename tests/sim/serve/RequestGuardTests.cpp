// What the page's server answers and what it refuses, before any route sees a request: only its
// own host names, the page's own origin for anything but the page itself, reads and JSON actions.
#include <serve/RequestGuard.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using sim::serve::RequestGuard;
using Request = RequestGuard::Request;

constexpr int kPort = 8642;
const std::string kOwn = "127.0.0.1:8642";

// A request as a browser on the page itself sends it, changed by the case.
Request fromThePage(std::string method, std::string path) {
    Request request{std::move(method), std::move(path), kOwn,
                    std::nullopt,      "same-origin",   std::nullopt};
    if (request.method == "POST") {
        request.origin = "http://" + kOwn;
        request.contentType = "application/json";
    }
    return request;
}

struct Case {
    const char* what;
    Request request;
    int status; // 0: answered
};

void expectVerdicts(const Case* cases, std::size_t count) {
    const RequestGuard guard(kPort);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& [what, request, status] = cases[i];
        SCOPED_TRACE(what);
        const auto refusal = guard.check(request);
        EXPECT_EQ(refusal ? refusal->status : 0, status)
            << (refusal ? refusal->reason : "answered");
    }
}

template <std::size_t N> void expectVerdicts(const Case (&cases)[N]) {
    expectVerdicts(cases, N);
}

Request withHost(std::optional<std::string> host) {
    auto request = fromThePage("GET", "/state");
    request.host = std::move(host);
    return request;
}

// Only this server's own names with its port are answered: anything else is a name made to
// resolve to the loopback address (DNS rebinding), another port, or no name at all.
TEST(RequestGuardTest, OnlyItsOwnHostIsAnswered) {
    const Case cases[] = {
        {"the address", withHost("127.0.0.1:8642"), 0},
        {"localhost", withHost("localhost:8642"), 0},
        {"a name in capitals", withHost("LocalHost:8642"), 0},
        {"no Host", withHost(std::nullopt), 421},
        {"an empty Host", withHost(""), 421},
        {"no port", withHost("127.0.0.1"), 421},
        {"another port", withHost("127.0.0.1:8643"), 421},
        {"a port that starts as ours", withHost("127.0.0.1:86420"), 421},
        {"a rebound name", withHost("attacker.example:8642"), 421},
        {"a name ending in ours", withHost("evil127.0.0.1:8642"), 421},
        {"ours with more after it", withHost("localhost:8642.attacker.example"), 421},
        {"another loopback address", withHost("127.0.0.2:8642"), 421},
        {"the IPv6 loopback", withHost("[::1]:8642"), 421},
        {"a trailing dot", withHost("localhost.:8642"), 421},
    };
    expectVerdicts(cases);
    // Before anything else: a method refused elsewhere is still told the host first.
    auto put = fromThePage("PUT", "/command");
    put.host = "attacker.example:8642";
    const auto refusal = RequestGuard(kPort).check(put);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->status, 421);
    EXPECT_EQ(refusal->reason, "this server answers only to http://127.0.0.1:8642/");
}

Request withMethod(const char* method) {
    return fromThePage(method, "/command");
}

// The page reads (GET, HEAD) and acts (POST); no other method is answered, spelt in any case.
TEST(RequestGuardTest, OnlyReadsAndActionsAreAnswered) {
    const Case cases[] = {
        {"GET", withMethod("GET"), 0},
        {"HEAD", withMethod("HEAD"), 0},
        {"POST", withMethod("POST"), 0},
        {"PUT", withMethod("PUT"), 405},
        {"DELETE", withMethod("DELETE"), 405},
        {"PATCH", withMethod("PATCH"), 405},
        {"OPTIONS", withMethod("OPTIONS"), 405},
        {"TRACE", withMethod("TRACE"), 405},
        {"CONNECT", withMethod("CONNECT"), 405},
        {"lower case get", withMethod("get"), 405},
        {"lower case post", withMethod("post"), 405},
        {"none", withMethod(""), 405},
    };
    expectVerdicts(cases);
}

Request read(const char* path, std::optional<std::string> origin,
             std::optional<std::string> fetchSite) {
    auto request = fromThePage("GET", path);
    request.origin = std::move(origin);
    request.fetchSite = std::move(fetchSite);
    return request;
}

// Another site may open the page itself, and read nothing else of it: not its files, not the
// update stream, not the recording. A client that is no browser names no site and reads all.
TEST(RequestGuardTest, AnotherSiteOpensThePageAndReadsNothingElse) {
    const std::optional<std::string> none;
    const Case cases[] = {
        {"the page, from its own origin", read("/", none, "same-origin"), 0},
        {"the page, typed in the address bar", read("/", none, "none"), 0},
        {"the page, linked from another site", read("/", none, "cross-site"), 0},
        {"the page, from another port", read("/", "http://127.0.0.1:9000", "same-site"), 0},
        {"a file, from the page", read("/page.js", none, "same-origin"), 0},
        {"a file, by a client that is no browser", read("/page.js", none, none), 0},
        {"a file, from the page's origin", read("/page.js", "http://127.0.0.1:8642", none), 0},
        {"a file, from the page's other name", read("/page.js", "HTTP://LOCALHOST:8642", none), 0},
        {"a file, from another port of this machine", read("/page.js", none, "same-site"), 403},
        {"a file, from another site", read("/page.js", none, "cross-site"), 403},
        {"the updates, from another site", read("/events", none, "cross-site"), 403},
        {"the recording, from another origin", read("/script", "http://attacker.example", none),
         403},
        {"the recording, from an opaque origin", read("/script", "null", none), 403},
        {"the state, over another scheme", read("/state", "https://127.0.0.1:8642", none), 403},
        {"the state, an origin with a path", read("/state", "http://127.0.0.1:8642/", none), 403},
        {"the state, an origin of another port", read("/state", "http://127.0.0.1:8643", none),
         403},
        {"the state, own origin but another site",
         read("/state", "http://127.0.0.1:8642", "cross-site"), 403},
        {"an unknown word for the site", read("/state", none, "elsewhere"), 403},
        {"a path that only starts as the page", read("/?x", none, "cross-site"), 403},
    };
    expectVerdicts(cases);
}

Request action(std::optional<std::string> origin, std::optional<std::string> fetchSite,
               std::optional<std::string> contentType) {
    auto request = fromThePage("POST", "/command");
    request.origin = std::move(origin);
    request.fetchSite = std::move(fetchSite);
    request.contentType = std::move(contentType);
    return request;
}

// Only the page itself drives the device, and only with JSON, which a form of another site
// cannot send without the browser asking first; the path, even the page's own, changes nothing.
TEST(RequestGuardTest, OnlyThePageDrivesTheDeviceAndOnlyWithJSON) {
    const std::optional<std::string> none;
    const std::string own = "http://" + kOwn;
    const std::string json = "application/json";
    const Case cases[] = {
        {"from the page", action(own, "same-origin", json), 0},
        {"by a client that is no browser", action(none, none, json), 0},
        {"JSON with its character set", action(own, none, "application/json; charset=utf-8"), 0},
        {"JSON in capitals", action(own, none, "Application/JSON"), 0},
        {"from another site", action("http://attacker.example", "cross-site", json), 403},
        {"from another port of this machine", action(none, "same-site", json), 403},
        {"from an opaque origin", action("null", none, json), 403},
        {"as a form would send it", action(own, "same-origin", "application/x-www-form-urlencoded"),
         415},
        {"as text", action(own, "same-origin", "text/plain"), 415},
        {"with no type", action(own, "same-origin", none), 415},
        {"a type that only ends in JSON", action(own, none, "text/application/json"), 415},
        {"another site's form, told by its site first",
         action("http://attacker.example", "cross-site", "text/plain"), 403},
    };
    expectVerdicts(cases);
    auto toThePage = action("http://attacker.example", none, json);
    toThePage.path = "/";
    EXPECT_EQ(RequestGuard(kPort).check(toThePage)->status, 403);
}

} // namespace
