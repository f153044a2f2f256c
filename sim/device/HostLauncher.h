#pragma once

#include <support/SignalCleanup.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace sim {

// Starts hosts by forking them from a host program that is already loaded (halvio-host
// launcher), as a fork server does, instead of starting each program anew: each host is spared
// its exec and the loading and binding of its libraries. The launcher's forks leave their hosts
// to halvio, which takes in the processes left to it, so that each host is halvio's own child,
// waited for and killed as one it forked itself.
class HostLauncher final {
  public:
    explicit HostLauncher(const std::filesystem::path& hostExecutable);
    ~HostLauncher();
    HostLauncher(const HostLauncher&) = delete;
    HostLauncher& operator=(const HostLauncher&) = delete;

    // A host of the role, on the descriptors given (its protocol socket and console); none when
    // the launcher cannot start it, and from then on, so that the caller starts hosts itself.
    std::optional<pid_t> launch(const std::string& role, int protocol, int console);

  private:
    void stop();

    pid_t pid_ = -1;
    int control_ = -1;
    SignalCleanup::Entry stopped_;
};

} // namespace sim
