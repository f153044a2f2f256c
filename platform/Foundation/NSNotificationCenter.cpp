/*
 * Keeps a list of block observers and delivers posts to them later, from the main run loop.
 * Registering appends an entry and hands back a fresh object whose address identifies it; posting
 * queues a closure that matches entries by name and object when it runs. An observer added after a
 * post but before its delivery is therefore still called.
 */
#include <Foundation/NSNotificationCenter.h>

#include <CoreFoundation/RunLoop.h>

#include <algorithm>

Ref<NSNotificationCenter> NSNotificationCenter::defaultCenter() {
    // Never destroyed, so observers torn down at exit can still remove themselves.
    static auto& center = *new Ref<NSNotificationCenter>(std::make_shared<NSNotificationCenter>());
    return center;
}

id NSNotificationCenter::addObserverForNameObjectQueueUsingBlock(std::string name, const id& object,
                                                                 const id&, Handler block) {
    auto observer = std::make_shared<NSObject>();
    registrations_.push_back({observer.get(), std::move(block), std::move(name), object.get()});
    return observer;
}

void NSNotificationCenter::removeObserver(const id& observer) {
    std::erase_if(registrations_,
                  [&](const Registration& entry) { return entry.observer == observer.get(); });
}

void NSNotificationCenter::postNotificationNameObject(std::string name, id object) {
    auto notification = std::make_shared<NSNotification>(std::move(name), std::move(object));
    // Held weakly, so a queued delivery does not keep the centre alive; if it is gone by then, the
    // post is dropped.
    std::weak_ptr<NSNotificationCenter> center = retained(this);
    platform::RunLoop::main().perform([center, notification] {
        auto self = center.lock();
        if (!self)
            return;
        // An observer removed by an earlier handler of the same post is not called.
        auto observers = self->registrations_;
        // Walks a copy, since a handler may add or remove observers and so invalidate iterators
        // into the live list.
        for (const auto& entry : observers) {
            bool stillRegistered =
                std::any_of(self->registrations_.begin(), self->registrations_.end(),
                            [&](const Registration& r) {
                                return r.observer == entry.observer && r.name == entry.name;
                            });
            bool matches = entry.name.empty() || entry.name == notification->name();
            bool objectMatches = !entry.object || entry.object == notification->object().get();
            if (stillRegistered && matches && objectMatches)
                entry.handler(notification);
        }
    });
}
