#pragma once

#include <host/HostProtocol.h>

namespace sim {

// SpringBoard: loads the Substrate libraries whose filters name it, and answers for the
// backlight, Activator and what the user does on the home screen.
void addSpringBoardRequests(HostProtocol& protocol);

} // namespace sim
