/*
 * Makes the device, binds a server to it and blocks while serving; the device is stopped only once
 * serving has returned.
 */
#include <serve/Serve.h>

#include <serve/DeviceServer.h>

#include <csignal>
#include <iostream>

namespace sim::serve {

int serve(const ServeOptions& options) {
    // A browser that goes away mid-answer must not end halvio.
    std::signal(SIGPIPE, SIG_IGN);
    auto made = LiveDevice::make(options.device);
    if (!made) {
        std::cerr << "halvio: " << made.error() << "\n";
        return 2;
    }
    auto device = made.releaseValue();
    DeviceServer server(*device);
    if (auto bound = server.bind(options.port); !bound) {
        std::cerr << "halvio: " << bound.error() << "\n";
        return 2;
    }
    // Printed after the bind, since port 0 gets its real number there, and flushed before the call
    // that blocks.
    std::cout << "halvio serve: the device's page is at http://127.0.0.1:" << server.port()
              << "/ (Ctrl-C ends it)" << std::endl;
    server.serve();
    device->stop();
    return 0;
}

} // namespace sim::serve
