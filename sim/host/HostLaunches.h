#pragma once

#include <functional>
#include <string>

namespace sim {

// A host that starts hosts: it has its libraries loaded and bound and nothing else done, and at
// each launch on its control socket (the role and halvio's process number as text, the host's
// protocol socket and console as descriptors) forks one that serves the role, which halvio then
// has for its own child. Forking a process that is ready spares each host its exec and the
// loading and binding of its libraries. Ends when the control socket closes.
int serveLaunches(int control, const std::function<int(const std::string& role)>& serve);

} // namespace sim
