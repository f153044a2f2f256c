#pragma once

#include <string_view>

// The device's system log, "/var/log/syslog" under the root, as a phone keeps one: what the
// stand-in has to say (a file kept aside, a lock given up) and what the loaded libraries print
// on the console. One line a message, "PROCESS: message", appended by every process of the
// device; nothing of it reaches a host's standard output or error.
namespace platform::SystemLog {

inline constexpr std::string_view path = "/var/log/syslog";

// The name this process signs its lines with ("SpringBoard", "Settings", "halvio").
void setProcessName(std::string_view name);

// Appends one line signed by this process; a message of several lines is written as several.
void write(std::string_view message);
// Appends one line signed by the given sender, for a process that logs on another's behalf.
void writeAs(std::string_view sender, std::string_view message);

} // namespace platform::SystemLog
