#pragma once

#include <Foundation/NSNotification.h>

#include <functional>
#include <string>
#include <vector>

namespace platform {
class FoundationDriver;
} // namespace platform

// The process's own notification centre. Posts stay in the process and are delivered through
// its main run loop, never inside the poster's call.
class NSNotificationCenter final : public NSObject {
  public:
    using Handler = std::function<void(const Ref<NSNotification>&)>;

    static Ref<NSNotificationCenter> defaultCenter();

    // Runs the block for every post of the name (any name when empty) by the object (any when
    // nil), in a turn of the main run loop whatever the queue. The object is not retained. The
    // returned observer stands for the registration until it is removed.
    id addObserverForNameObjectQueueUsingBlock(std::string name, const id& object, const id& queue,
                                               Handler block);
    void removeObserver(const id& observer);
    void postNotificationNameObject(std::string name, id object);

  private:
    friend class platform::FoundationDriver;

    struct Registration {
        const NSObject* observer;
        Handler handler;
        std::string name;
        const NSObject* object;
    };
    std::vector<Registration> registrations_;
};
