/*
 * Lays out a new host's descriptors, tying the protocol socket to its fixed number.
 */
#include <protocol/HostDescriptors.h>

#include <protocol/HostRequests.h>

namespace sim {

ChildDescriptors hostDescriptors(int protocol, int console) {
    return {ChildDescriptors::kNull, console, console, {{kProtocolDescriptor, protocol}}};
}

} // namespace sim
