/*
 * Finds classes and their methods by name in one registry, and keeps a recursive lock for each
 * object address. Registration fills the registry; a lookup then goes from class to
 * implementation, and null at either step means there is nothing to call.
 */
#include <runtime/objc.h>

#include <Device/Device.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

std::map<std::string, std::unique_ptr<objc_class>, std::less<>>& registry() {
    static std::map<std::string, std::unique_ptr<objc_class>, std::less<>> classes;
    return classes;
}

std::mutex& locksGuard() {
    static std::mutex guard;
    return guard;
}

std::unordered_map<const void*, std::unique_ptr<std::recursive_mutex>>& locks() {
    static std::unordered_map<const void*, std::unique_ptr<std::recursive_mutex>> table;
    return table;
}

// The guard covers the table alone, not the wait for the returned lock, so a thread blocked on one
// object does not hold up the others.
std::recursive_mutex& lockFor(const void* object) {
    std::lock_guard guard(locksGuard());
    auto& lock = locks()[object];
    if (!lock)
        lock = std::make_unique<std::recursive_mutex>();
    return *lock;
}

} // namespace

Class objc_getClass(const char* name) {
    // The device profile is asked first: a registered class that it lacks still yields null.
    if (!name || !platform::Device::profile().classExists(name))
        return nullptr;
    auto found = registry().find(std::string_view(name));
    return found == registry().end() ? nullptr : found->second.get();
}

IMP class_getMethodImplementation(Class cls, SEL selector) {
    if (!cls || !selector)
        return nullptr;
    auto found = cls->methods.find(std::string_view(selector));
    return found == cls->methods.end() ? nullptr : found->second;
}

void objc_sync_enter(const void* object) {
    if (object)
        lockFor(object).lock();
}

void objc_sync_exit(const void* object) {
    if (object)
        lockFor(object).unlock();
}

namespace platform::runtime {

Class registerClass(const std::string& name, std::map<std::string, IMP, std::less<>> methods) {
    // A repeated registration reuses the class object, so pointers already handed out stay valid,
    // while its method table is replaced whole.
    auto& slot = registry()[name];
    if (!slot)
        slot = std::make_unique<objc_class>();
    slot->name = name;
    slot->methods = std::move(methods);
    return slot.get();
}

void registerBundleClass(const std::string& name, Methods methods) {
    registerClass(name, std::move(methods));
}

} // namespace platform::runtime
