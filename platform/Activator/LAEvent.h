/*
 * Carries a name and a handled flag to a listener; the flag starts false, so a listener that never
 * calls setHandled leaves the event reported as unhandled.
 */
#pragma once

#include <Foundation/NSObject.h>

#include <string>

class LAEvent final : public NSObject {
  public:
    explicit LAEvent(std::string name) : name_(std::move(name)) {}
    static Ref<LAEvent> eventWithName(std::string name) {
        return std::make_shared<LAEvent>(std::move(name));
    }

    const std::string& name() const { return name_; }
    bool isHandled() const { return handled_; }
    // Marks the event consumed by the listener.
    void setHandled(bool handled) { handled_ = handled; }

  private:
    std::string name_;
    bool handled_ = false;
};
