/*
 * Keeps listeners in a map by name; an event is sent by looking up its name, calling that listener
 * directly and reporting the handled flag it leaves behind.
 */
#include <Activator/LAActivator.h>

#include <Device/Recorder.h>

Ref<LAActivator> LAActivator::sharedInstance() {
    static auto activator = std::make_shared<LAActivator>();
    return activator;
}

void LAActivator::registerListenerForName(Ref<LAListener> listener, std::string name) {
    // A null listener changes nothing, and a second listener under the same name replaces the
    // first.
    if (listener)
        listeners_[std::move(name)] = std::move(listener);
}

Ref<LAListener> LAActivator::listenerForName(const std::string& name) const {
    auto found = listeners_.find(name);
    return found == listeners_.end() ? nullptr : found->second;
}

std::vector<std::string> LAActivator::availableListenerNames() const {
    std::vector<std::string> names;
    for (const auto& [name, listener] : listeners_)
        names.push_back(name);
    return names;
}

std::optional<bool> LAActivator::sendEventToListenerNamed(const std::string& name) {
    // Holding a reference here keeps the listener alive if its callback replaces its own entry.
    auto listener = listenerForName(name);
    if (!listener)
        return std::nullopt;
    auto event = LAEvent::eventWithName(name);
    listener->activatorReceiveEvent(this, event.get());
    platform::Recorder::shared().eventDelivered(name, event->isHandled());
    return event->isHandled();
}
