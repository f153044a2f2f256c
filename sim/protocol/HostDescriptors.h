#pragma once

#include <support/Spawner.h>

namespace sim {

// Where a host finds its descriptors: its standard input on /dev/null, its protocol socket on
// kProtocolDescriptor, its standard output and error on its console.
ChildDescriptors hostDescriptors(int protocol, int console);

} // namespace sim
