/*
 * Routes a post out through the transport, or straight to this process's centre when there is
 * none; both sit in process-wide slots that a later set replaces.
 */
#include <Device/DarwinNotifications.h>

namespace platform::DarwinNotifications {
namespace {
Centre& centre() {
    static Centre slot;
    return slot;
}
std::function<void(const std::string&)>& transport() {
    static std::function<void(const std::string&)> slot;
    return slot;
}
} // namespace

void setCentre(Centre slot) {
    centre() = std::move(slot);
}

void setTransport(std::function<void(const std::string& name)> slot) {
    transport() = std::move(slot);
}

void post(std::string_view name) {
    std::string copy(name);
    if (transport())
        transport()(copy);
    else
        deliver(copy);
}

void deliver(const std::string& name) {
    // Calling an empty std::function throws, so a post that comes before a centre is set is
    // dropped here.
    if (centre().deliver)
        centre().deliver(name);
}

std::size_t observerCount(std::string_view name) {
    return centre().observerCount ? centre().observerCount(name) : 0;
}

} // namespace platform::DarwinNotifications
