#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The process's side of the device-wide notify centre. Posts leave through the transport; the
// device hands every post back to every process, whose observers then run on its run loop.
namespace platform::DarwinNotifications {

// Without a transport a post comes back to this process alone, as on a device of one process.
void setTransport(std::function<void(const std::string& name)> transport);
void post(std::string_view name);
// A post from anywhere on the device reaches this process.
void deliver(const std::string& name);
std::size_t observerCount(std::string_view name);

} // namespace platform::DarwinNotifications
