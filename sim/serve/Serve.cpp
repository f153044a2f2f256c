#include "Serve.h"

#include "DeviceServer.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

namespace sim::serve {

int serve(const ServeOptions& options) {
    // A browser that goes away mid-answer must not end halvio.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<LiveDevice> device;
    try {
        device = std::make_unique<LiveDevice>(options.device);
    } catch (const ScriptFailure& failure) {
        std::cerr << "halvio: " << failure.message() << "\n";
        return 2;
    }
    DeviceServer server(*device);
    errno = 0;
    if (!server.bind(options.port)) {
        // The socket's own reason, such as a port in use, is what a person can act on.
        const int reason = errno;
        std::cerr << "halvio: cannot listen on 127.0.0.1:" << options.port
                  << (reason ? std::string(": ") + std::strerror(reason) : "") << "\n";
        return 2;
    }
    std::cout << "halvio serve: the device's page is at http://127.0.0.1:" << server.port()
              << "/ (Ctrl-C ends it)" << std::endl;
    server.serve();
    device->stop();
    return 0;
}

} // namespace sim::serve
