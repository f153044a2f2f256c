#pragma once

namespace sim {

// Puts a host's descriptors where it looks for them: its standard input on /dev/null, its
// protocol socket on kProtocolDescriptor, its standard output and error on its console. Only
// calls that are safe between a fork and an exec. False when one cannot be placed.
bool placeHostDescriptors(int protocol, int console);

} // namespace sim
