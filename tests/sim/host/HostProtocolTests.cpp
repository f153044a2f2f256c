#include <host/HostProtocol.h>

#include <CoreFoundation/RunLoop.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Serves the requests, one a line, to their end, in this process; the answers in order.
std::vector<nlohmann::json> serve(sim::HostProtocol& protocol,
                                  const std::vector<std::string>& requests) {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    for (const auto& request : requests)
        EXPECT_EQ(::write(ends[0], (request + "\n").data(), request.size() + 1),
                  static_cast<ssize_t>(request.size() + 1));
    ::shutdown(ends[0], SHUT_WR);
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

struct Failure {
    const char* request;
    const char* error;
};

} // namespace

// Whatever a request's handler, or the work it sets off on the run loop, throws, the request
// fails with a text saying so, and the process goes on to answer the next one. A request that
// does not read as its struct is a bad request, and one that is not in the table is unknown.
TEST(HostProtocolTest, NoExceptionLeavesARequest) {
    using namespace sim::request;
    sim::HostProtocol protocol;
    protocol.on<Crash>([](const Crash&) -> None { throw std::bad_alloc(); });
    protocol.on<State>(
        [](const State&) -> nlohmann::json { throw std::runtime_error("the tweak gave up"); });
    protocol.on<ActivatorList>([](const ActivatorList&) -> ActivatorList::Answer { throw 7; });
    protocol.on<SettingsTap>([](const SettingsTap&) -> sim::LineResult<None> {
        return sim::LineError::device("no pane is open");
    });
    protocol.on<SwitchStates>([](const SwitchStates&) {
        platform::RunLoop::main().perform([] { throw std::length_error("in a timer"); });
        return SwitchStates::Answer{};
    });
    std::vector<TouchPhase> touched;
    protocol.on<Touch>([&touched](const Touch& touch) {
        touched.push_back(touch.phase);
        return None{};
    });
    protocol.on<SettingsOpen>([](const SettingsOpen& open) { return "at " + open.url; });
    protocol.on<Ping>([](const Ping&) { return None{}; });
    const Failure failures[] = {
        {R"({"cmd": "crash"})", "the request failed: out of memory (std::bad_alloc)"},
        {R"({"cmd": "state"})", "the request failed: the tweak gave up"},
        {R"({"cmd": "activator.list"})",
         "the request failed: an exception that is no std::exception"},
        {R"({"cmd": "settings.tap", "row": "heart"})", "no pane is open"},
        {R"({"cmd": "settings.tap"})", "bad request: settings.tap is missing its field row"},
        {R"({"cmd": "settings.tap", "row": 3})", "bad request: settings.tap's row: "},
        {R"({"cmd": "ping", "row": "heart"})", "bad request: ping has no field row"},
        {R"({"cmd": "touch", "phase": "press", "x": 1, "y": 2})",
         "bad request: touch's phase: a touch phase is down, move, up or cancel, not press"},
        {R"({"cmd": "switch.state"})", "the request failed: in a timer"},
        {R"({"cmd": "unknown"})", "unknown request unknown"},
        {R"({"cmd": "settings.set", "row": "a", "value": "b"})", "unknown request settings.set"},
    };
    std::vector<std::string> requests;
    for (const auto& failure : failures)
        requests.push_back(failure.request);
    requests.push_back(R"({"cmd": 12})");
    requests.push_back("[1, 2]");
    requests.push_back(encode(Touch{.phase = TouchPhase::cancel}).dump());
    requests.push_back(encode(SettingsOpen{"prefs:root"}).dump());
    auto answers = serve(protocol, requests);
    ASSERT_EQ(answers.size(), requests.size());
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        EXPECT_EQ(answers[i].at("ok"), false) << failures[i].request;
        EXPECT_TRUE(answers[i].at("error").get<std::string>().starts_with(failures[i].error))
            << failures[i].request << ": " << answers[i].at("error");
    }
    EXPECT_EQ(answers[std::size(failures)].at("ok"), false);
    EXPECT_EQ(answers[std::size(failures) + 1].at("error"), "not a request");
    EXPECT_EQ(answers[std::size(failures) + 2].at("result"), nullptr);
    EXPECT_EQ(touched, std::vector{TouchPhase::cancel});
    EXPECT_EQ(answers.back().at("result"), "at prefs:root");
}

// Every field of a request goes on the wire, an empty optional one as null, and comes back as
// it went.
TEST(HostProtocolTest, ARequestReadsBackAsItWasSent) {
    using namespace sim::request;
    auto set = decode<SwitchSet>(encode(SwitchSet{SwitchState::indeterminate, "com.x"}));
    ASSERT_TRUE(set) << set.error();
    EXPECT_EQ(set->state, SwitchState::indeterminate);
    EXPECT_EQ(set->identifier, "com.x");
    EXPECT_EQ(encode(Front{}), (nlohmann::json{{"cmd", "front"}, {"application", nullptr}}));
    auto front = decode<Front>(encode(Front{""}));
    ASSERT_TRUE(front) << front.error();
    EXPECT_EQ(front->application, "");
    auto touch = decode<Touch>(encode(Touch{TouchPhase::move, 1.5, -2}));
    ASSERT_TRUE(touch) << touch.error();
    EXPECT_EQ(touch->phase, TouchPhase::move);
    EXPECT_EQ(touch->x, 1.5);
    EXPECT_EQ(touch->y, -2);
}

// Text a library stored that is no valid UTF-8 still makes an answer.
TEST(HostProtocolTest, AResultThatIsNoValidTextIsStillAnswered) {
    sim::HostProtocol protocol;
    protocol.on<sim::request::State>(
        [](const sim::request::State&) { return nlohmann::json("caf\xe9"); });
    auto answers = serve(protocol, {R"({"cmd": "state"})", R"({"cmd": "quit"})"});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].at("result"), "caf\xef\xbf\xbd");
}
