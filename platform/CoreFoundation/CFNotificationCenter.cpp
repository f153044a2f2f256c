/*
 * Connects the C notification calls to the device's notify centre. A post leaves through
 * DarwinNotifications, and one that arrives comes in through deliver, which matches its name
 * against a single list of observers. Each match becomes work on the main run loop, so callbacks
 * never run inside the post itself.
 */
#include <CoreFoundation/CFNotificationCenter.h>

#include <CoreFoundation/RunLoop.h>
#include <Device/DarwinNotifications.h>

#include <algorithm>
#include <string>
#include <vector>

struct __CFNotificationCenter {};

namespace {

struct Observer {
    const void* observer;
    CFNotificationCallback callback;
    std::string name;
};

// The list is built on first use, so it is ready even for a call made during static
// initialisation.
std::vector<Observer>& observers() {
    static std::vector<Observer> list;
    return list;
}

} // namespace

CFNotificationCenterRef CFNotificationCenterGetDarwinNotifyCenter() {
    static __CFNotificationCenter center;
    return &center;
}

void CFNotificationCenterAddObserver(CFNotificationCenterRef center, const void* observer,
                                     CFNotificationCallback callback, CFStringRef name, const void*,
                                     CFNotificationSuspensionBehavior) {
    // Duplicates are kept: an observer added twice is called twice for each post.
    if (center && callback && !name.empty())
        observers().push_back({observer, callback, std::string(name)});
}

void CFNotificationCenterRemoveObserver(CFNotificationCenterRef, const void* observer,
                                        CFStringRef name, const void*) {
    // An empty name drops all of this observer's entries; the callback is not compared.
    std::erase_if(observers(), [&](const Observer& entry) {
        return entry.observer == observer && (name.empty() || entry.name == name);
    });
}

void CFNotificationCenterPostNotification(CFNotificationCenterRef center, CFStringRef name,
                                          const void*, CFDictionaryRef, bool) {
    if (center && !name.empty())
        platform::DarwinNotifications::post(name);
}

namespace {

// Observers are taken as they stand at the post; each runs in a turn of the run loop.
void deliver(const std::string& name) {
    for (const Observer& entry : observers()) {
        if (entry.name != name)
            continue;
        // The entry is captured by copy because the list may grow or shrink before this turn runs.
        platform::RunLoop::main().perform([entry] {
            // An observer removed between the post and this turn is not called.
            bool stillObserving =
                std::any_of(observers().begin(), observers().end(), [&](const Observer& o) {
                    return o.observer == entry.observer && o.callback == entry.callback &&
                           o.name == entry.name;
                });
            if (!stillObserving)
                return;
            // The name is a view into the captured copy, so a callback that needs it later must
            // copy the text.
            entry.callback(CFNotificationCenterGetDarwinNotifyCenter(),
                           const_cast<void*>(entry.observer), entry.name, nullptr, nullptr);
        });
    }
}

std::size_t observerCount(std::string_view name) {
    return static_cast<std::size_t>(std::count_if(
        observers().begin(), observers().end(), [&](const Observer& o) { return o.name == name; }));
}

// Hooks both functions up during static initialisation.
[[maybe_unused]] const bool receives = [] {
    platform::DarwinNotifications::setCentre({deliver, observerCount});
    return true;
}();

} // namespace
