#pragma once

#include <Activator/LAEvent.h>
#include <Activator/LAListener.h>

#include <map>
#include <string>
#include <vector>

// The process's one listener registry. It keeps every listener it is given for the life of
// the process and delivers the events bound to a listener's name to it.
class LAActivator final : public NSObject {
  public:
    static Ref<LAActivator> sharedInstance();

    void registerListenerForName(Ref<LAListener> listener, std::string name);
    Ref<LAListener> listenerForName(const std::string& name) const;
    std::vector<std::string> availableListenerNames() const;

    // Delivers one event to the listener under the name; nothing when there is none. Every
    // delivery is reported to the device's record.
    std::optional<bool> sendEventToListenerNamed(const std::string& name);

  private:
    std::map<std::string, Ref<LAListener>> listeners_;
};
