#include <protocol/HostDescriptors.h>

#include <protocol/HostRequests.h>

#include <fcntl.h>
#include <unistd.h>

namespace sim {

// Every descriptor is first copied above the standard ones, so that none is overwritten before
// it is placed, whichever numbers the process happened to hold.
bool placeHostDescriptors(int protocol, int console) {
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int sources[] = {input, protocol, console, console};
    const int targets[] = {STDIN_FILENO, kProtocolDescriptor, STDOUT_FILENO, STDERR_FILENO};
    int copies[4];
    for (int i = 0; i < 4; ++i)
        copies[i] = ::fcntl(sources[i], F_DUPFD_CLOEXEC, 10);
    for (int i = 0; i < 4; ++i)
        if (copies[i] < 0 || ::dup2(copies[i], targets[i]) < 0)
            return false;
    return true;
}

} // namespace sim
