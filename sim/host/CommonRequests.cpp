/*
 * Fills a protocol's handler table with the requests that do not depend on a role, each working on
 * the process-wide device, run loop or notifications; a role's own start-up work comes in through
 * onBoot.
 */
#include "CommonRequests.h"

#include <DeviceProfileJSON.h>

#include <CoreFoundation/RunLoop.h>
#include <Device/DarwinNotifications.h>
#include <Device/Device.h>

namespace sim {

void addCommonRequests(HostProtocol& protocol, std::function<void()> onBoot) {
    protocol.on("boot", [onBoot](const nlohmann::json& request) {
        // Device and clock are set before onBoot, so whatever it starts already finds them. A
        // missing root or profile throws; a missing now counts as 0.
        platform::Device::configure(request.at("root").get<std::string>(),
                                    request.at("profile").get<platform::DeviceProfile>());
        platform::RunLoop::main().advanceTo(request.value("now", 0.0));
        onBoot();
        return nlohmann::json();
    });
    protocol.on("deliver", [](const nlohmann::json& request) {
        platform::DarwinNotifications::deliver(request.at("name").get<std::string>());
        return nlohmann::json();
    });
    protocol.on("advance", [](const nlohmann::json& request) {
        platform::RunLoop::main().advanceTo(request.at("to").get<double>());
        return nlohmann::json();
    });
    protocol.on("ping", [](const nlohmann::json&) { return nlohmann::json(); });
    protocol.on("crash", [](const nlohmann::json&) -> nlohmann::json { std::abort(); });
}

} // namespace sim
