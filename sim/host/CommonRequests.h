#pragma once

#include <host/HostProtocol.h>

namespace sim {

// The requests every simulated process answers: boot with a profile, a Darwin post from
// elsewhere on the device, and the clock moving on.
void addCommonRequests(HostProtocol& protocol, std::function<void()> onBoot);

} // namespace sim
