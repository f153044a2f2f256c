#pragma once

#include <serve/LiveDevice.h>

namespace sim::serve {

struct ServeOptions {
    LiveDevice::Options device;
    int port = 8765; // 0: any free port
};

// halvio serve: boots the device, prints the page's address and serves it until halvio is
// stopped. The exit code: 2 when the device or the server cannot start.
int serve(const ServeOptions& options);

} // namespace sim::serve
