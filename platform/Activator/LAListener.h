#pragma once

#include <Foundation/NSData.h>

#include <optional>
#include <string>

class LAActivator;
class LAEvent;

// The protocol of a listener that Activator drives. Every callback comes on the main thread.
class LAListener {
  public:
    virtual ~LAListener() = default;

    virtual void activatorReceiveEvent(LAActivator* activator, LAEvent* event) = 0;
    virtual std::optional<std::string>
    activatorRequiresLocalizedTitleForListenerName(LAActivator*, const std::string&) {
        return std::nullopt;
    }
    virtual std::optional<std::string>
    activatorRequiresLocalizedDescriptionForListenerName(LAActivator*, const std::string&) {
        return std::nullopt;
    }
    virtual std::optional<std::string>
    activatorRequiresLocalizedGroupForListenerName(LAActivator*, const std::string&) {
        return std::nullopt;
    }
    // The scale is read through the pointer, never written.
    virtual Ref<NSData> activatorRequiresSmallIconDataForListenerNameScale(LAActivator*,
                                                                           const std::string&,
                                                                           const double*) {
        return nullptr;
    }
};
