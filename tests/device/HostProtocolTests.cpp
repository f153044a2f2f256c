/*
 * Drives a HostProtocol in the test's own process over a socket pair, to check that throwing
 * handlers, malformed requests and invalid text still get an answer. Tests register handlers by
 * command name, pass the request lines to the serve helper and match the answers to them by
 * position.
 */
#include "HostProtocol.h"

#include <CoreFoundation/RunLoop.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Serves the requests, one a line, to their end, in this process; the answers in order.
std::vector<nlohmann::json> serve(sim::HostProtocol& protocol,
                                  const std::vector<std::string>& requests) {
    // One thread plays both sides in turn, so the requests, and later the answers, must fit in the
    // socket's buffers; a larger batch would block.
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    for (const auto& request : requests)
        EXPECT_EQ(::write(ends[0], (request + "\n").data(), request.size() + 1),
                  static_cast<ssize_t>(request.size() + 1));
    ::shutdown(ends[0], SHUT_WR);
    // The other end is shut down for writing only: serve meets the end of its input after the last
    // request, and the answers can still be read.
    EXPECT_EQ(protocol.serve(ends[1]), 0);
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(ends[0]);
    std::vector<nlohmann::json> answers;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        answers.push_back(nlohmann::json::parse(text.substr(at, end - at)));
    return answers;
}

// The error is only the beginning of the expected text, because the "json" case goes on in the
// JSON library's own words.
struct Failure {
    const char* request;
    const char* error;
};

} // namespace

// Whatever a request's handler, or the work it sets off on the run loop, throws, the request
// fails with a text saying so, and the process goes on to answer the next one.
TEST(HostProtocolTest, NoExceptionLeavesARequest) {
    sim::HostProtocol protocol;
    protocol.on("alloc", [](const nlohmann::json&) -> nlohmann::json { throw std::bad_alloc(); });
    protocol.on("runtime", [](const nlohmann::json&) -> nlohmann::json {
        throw std::runtime_error("the tweak gave up");
    });
    protocol.on("integer", [](const nlohmann::json&) -> nlohmann::json { throw 7; });
    protocol.on("host", [](const nlohmann::json&) -> nlohmann::json {
        throw sim::ScriptFailure::device("no pane is open");
    });
    protocol.on("json", [](const nlohmann::json& request) { return request.at("missing"); });
    // This handler returns normally and the throw comes from the run loop, yet the same request
    // has to fail.
    protocol.on("later", [](const nlohmann::json&) {
        platform::RunLoop::main().perform([] { throw std::length_error("in a timer"); });
        return nlohmann::json();
    });
    protocol.on("ping", [](const nlohmann::json&) { return nlohmann::json("pong"); });
    const Failure failures[] = {
        {"alloc", "the request failed: out of memory (std::bad_alloc)"},
        {"runtime", "the request failed: the tweak gave up"},
        {"integer", "the request failed: an exception that is no std::exception"},
        {"host", "no pane is open"},
        {"json", "bad request: "},
        {"later", "the request failed: in a timer"},
        {"unknown", "unknown request unknown"},
    };
    std::vector<std::string> requests;
    for (const auto& failure : failures)
        requests.push_back(nlohmann::json{{"cmd", failure.request}}.dump());
    // These two are valid JSON but no usable requests: a command that is a number, and an array.
    // The ping after them shows that the protocol still answers.
    requests.push_back(R"({"cmd": 12})");
    requests.push_back("[1, 2]");
    requests.push_back(R"({"cmd": "ping"})");
    auto answers = serve(protocol, requests);
    // The indexing below needs one answer for each request, so a wrong count ends the test here.
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        EXPECT_EQ(answers[i].at("ok"), false) << failures[i].request;
        EXPECT_TRUE(answers[i].at("error").get<std::string>().starts_with(failures[i].error))
            << failures[i].request << ": " << answers[i].at("error");
    }
    // The table has seven rows, so these are answers 7 and 8, and the ping's is the last, 9.
    EXPECT_EQ(answers[std::size(failures)].at("ok"), false);
    EXPECT_EQ(answers[std::size(failures) + 1].at("error"), "not a request");
    EXPECT_EQ(answers.back().at("result"), "pong");
}

// Text a library stored that is no valid UTF-8 still makes an answer.
TEST(HostProtocolTest, AResultThatIsNoValidTextIsStillAnswered) {
    sim::HostProtocol protocol;
    protocol.on("state", [](const nlohmann::json&) { return nlohmann::json("caf\xe9"); });
    auto answers = serve(protocol, {R"({"cmd": "state"})", R"({"cmd": "quit"})"});
    // The quit request ends the session without an answer of its own.
    ASSERT_EQ(answers.size(), 1u);
    // The byte E9 opens a longer UTF-8 sequence that never comes, so U+FFFD, the bytes EF BF BD,
    // takes its place.
    EXPECT_EQ(answers[0].at("result"), "caf\xef\xbf\xbd");
}
