#pragma once

#include <Foundation/NSNotification.h>

#include <functional>
#include <string>
#include <vector>

// The process's own notification centre. Posts stay in the process and are delivered through
// its main run loop, never inside the poster's call.
class NSNotificationCenter final : public NSObject {
  public:
    using Handler = std::function<void(const Ref<NSNotification>&)>;

    static Ref<NSNotificationCenter> defaultCenter();

    // The observer is a key for removal; it is not retained.
    void addObserver(const void* observer, Handler handler, std::string name, const void* object);
    // An empty name removes every registration of the observer.
    void removeObserver(const void* observer, std::string_view name, const void* object);
    void postNotificationName(std::string name, id object);
    std::size_t observerCount(std::string_view name) const;

  private:
    struct Registration {
        const void* observer;
        Handler handler;
        std::string name;
        const void* object;
    };
    std::vector<Registration> registrations_;
};
