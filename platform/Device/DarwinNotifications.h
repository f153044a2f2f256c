#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// The process's side of the device-wide notify centre. Posts leave through the transport; the
// device hands every post back to every process, whose notify centre then runs its observers on
// the process's run loop.
namespace platform::DarwinNotifications {

// The process's notify centre: what takes a post that reaches the process, and how many
// observers a name has.
struct Centre {
    std::function<void(const std::string& name)> deliver;
    std::function<std::size_t(std::string_view name)> observerCount;
};
void setCentre(Centre centre);

// Without a transport a post comes back to this process alone, as on a device of one process.
void setTransport(std::function<void(const std::string& name)> transport);
void post(std::string_view name);
// A post from anywhere on the device reaches this process.
void deliver(const std::string& name);
std::size_t observerCount(std::string_view name);

} // namespace platform::DarwinNotifications
