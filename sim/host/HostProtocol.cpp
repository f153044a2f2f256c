#include "HostProtocol.h"

#include <CoreFoundation/DarwinNotifications.h>
#include <CoreFoundation/RunLoop.h>
#include <UIKit/UIApplication.h>

#include <iostream>

namespace sim {

int HostProtocol::serve() {
    platform::DarwinNotifications::setTransport(
        [this](const std::string& name) { outbox_.push_back(name); });
    // An opened address goes to the device, which brings the application it names forward.
    UIApplication::sharedApplication()->setURLHandler(
        [this](const std::string& url) { opened_.push_back(url); });
    std::string line;
    while (std::getline(std::cin, line)) {
        auto request = nlohmann::json::parse(line, nullptr, false);
        if (request.is_discarded() || !request.is_object()) {
            std::cout << nlohmann::json{{"ok", false}, {"error", "not a request"}} << std::endl;
            continue;
        }
        if (request.value("cmd", "") == "quit")
            return 0;
        std::cout << answer(request) << std::endl;
    }
    return 0;
}

nlohmann::json HostProtocol::answer(const nlohmann::json& request) {
    nlohmann::json reply;
    auto handler = handlers_.find(request.value("cmd", ""));
    try {
        if (handler == handlers_.end())
            throw HostError{"unknown request " + request.value("cmd", "")};
        reply = {{"ok", true}, {"result", handler->second(request)}};
    } catch (const HostError& error) {
        reply = {{"ok", false}, {"error", error.message}};
    } catch (const nlohmann::json::exception& error) {
        reply = {{"ok", false}, {"error", std::string("bad request: ") + error.what()}};
    }
    platform::RunLoop::main().runUntilIdle();
    reply["posts"] = std::move(outbox_);
    outbox_.clear();
    reply["opened"] = std::move(opened_);
    opened_.clear();
    auto next = platform::RunLoop::main().nextTimerDue();
    reply["next"] = next ? nlohmann::json(*next) : nlohmann::json();
    reply["now"] = platform::RunLoop::main().now();
    return reply;
}

} // namespace sim
