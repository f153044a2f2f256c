/*
 * Registers the handlers that pass boot, deliver, advance, ping and crash requests to the
 * process-wide device, notifications and run loop. Those that return give an empty answer;
 * HostProtocol::answer then runs the loop until it is idle and adds what happened meanwhile.
 */
#include <host/CommonRequests.h>

#include <CoreFoundation/RunLoop.h>
#include <Device/DarwinNotifications.h>
#include <Device/Device.h>

#include <csignal>
#include <cstdlib>

namespace sim {

void addCommonRequests(HostProtocol& protocol, std::function<void()> onBoot) {
    protocol.on<request::Boot>([onBoot](const request::Boot& boot) {
        platform::Device::configure(boot.root, boot.profile);
        platform::RunLoop::main().advanceTo(boot.now);
        // Comes last, so that what it starts finds the device configured and the clock at
        // boot.now.
        onBoot();
        return request::None{};
    });
    protocol.on<request::Deliver>([](const request::Deliver& deliver) {
        platform::DarwinNotifications::deliver(deliver.notification);
        return request::None{};
    });
    protocol.on<request::Advance>([](const request::Advance& advance) {
        platform::RunLoop::main().advanceTo(advance.to);
        return request::None{};
    });
    protocol.on<request::Ping>([](const request::Ping&) { return request::None{}; });
    // A crash asked for: there is no fault to look for, and so no stack to read.
    protocol.on<request::Crash>([](const request::Crash&) -> request::None {
        // With the default action back, abort ends the process without onFatalSignal's notice and
        // its wait of up to 30 seconds.
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    });
}

} // namespace sim
