#include <host/HostProtocol.h>

#include <support/JSONText.h>

#include <protocol/SocketSend.h>

#include <CoreFoundation/RunLoop.h>
#include <Device/DarwinNotifications.h>
#include <Device/Recorder.h>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace sim {

namespace {

// One line from the descriptor, through a buffer of what came after the last line read.
bool readLine(int descriptor, std::string& pending, std::string& line) {
    for (;;) {
        if (auto end = pending.find('\n'); end != std::string::npos) {
            line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        pending.append(buffer, static_cast<std::size_t>(count));
    }
}

// Text a library stored that is no valid UTF-8 is answered with replacement characters rather
// than failing the answer.
std::string lineOf(const nlohmann::json& answer) {
    return jsonText(answer) + "\n";
}

std::string failureOf(const std::exception_ptr& thrown) {
    try {
        std::rethrow_exception(thrown);
    } catch (const nlohmann::json::exception& error) {
        return std::string("bad request: ") + error.what();
    } catch (const std::bad_alloc&) {
        return "the request failed: out of memory (std::bad_alloc)";
    } catch (const std::exception& error) {
        return std::string("the request failed: ") + error.what();
    } catch (...) {
        return "the request failed: an exception that is no std::exception";
    }
}

bool isQuit(const nlohmann::json& request) {
    auto command = request.find("cmd");
    return command != request.end() && *command == request::Quit::name;
}

} // namespace

int HostProtocol::serve(int descriptor) {
    platform::DarwinNotifications::setTransport(
        [this](const std::string& name) { outbox_.push_back(name); });
    // An opened address goes to the device, which brings the application it names forward.
    platform::Recorder::shared().onURLOpened(
        [this](const std::string& url) { opened_.push_back(url); });
    std::string pending, line;
    while (readLine(descriptor, pending, line)) {
        auto request = nlohmann::json::parse(line, nullptr, false);
        if (request.is_object() && isQuit(request))
            return 0;
        std::string text;
        try {
            text = lineOf(request::encodeReply(
                request.is_object() ? answer(request) : request::Reply::failed("not a request")));
        } catch (...) {
            // Even the failure could not be put into words; it is still an answer.
            text = "{\"ok\":false,\"error\":\"the request failed, and so did its answer\"}\n";
        }
        if (!sendAll(descriptor, text))
            return 1;
    }
    return 0;
}

// The error the handler gave back, and what it or the work it set off threw, fails the
// request; the work left queued runs at the next request.
request::Reply HostProtocol::answer(const nlohmann::json& request) {
    request::Reply reply;
    try {
        if (auto result = run(request)) {
            reply.result = result.releaseValue();
            reply.ok = true;
        } else {
            reply.error = result.error();
        }
    } catch (...) {
        reply.error = failureOf(std::current_exception());
    }
    try {
        platform::RunLoop::main().runUntilIdle();
    } catch (...) {
        reply = request::Reply::failed(failureOf(std::current_exception()));
    }
    auto& loop = platform::RunLoop::main();
    reply.meanwhile = request::Reply::Meanwhile{
        std::exchange(outbox_, {}), std::exchange(opened_, {}), loop.nextTimerDue(), loop.now()};
    return reply;
}

LineResult<nlohmann::json> HostProtocol::run(const nlohmann::json& request) {
    auto handler = handlers_.find(request.value("cmd", ""));
    if (handler == handlers_.end())
        return LineError::device("unknown request " + request.value("cmd", ""));
    return handler->second(request);
}

} // namespace sim
