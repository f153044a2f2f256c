#include <TouchSurface/Singleton.h>

#include <runtime/objc.h>

#include <typeinfo>

namespace halvio {
namespace {
Ref<Singleton> sharedHolder;
} // namespace

// The two objects made here are placeholders, replaced before the overlay is first shown.
Singleton::Singleton() : cw_(CustomWindow::init()), uv_(TouchView::init()) {}

Ref<Singleton> Singleton::sharedManager() {
    // The lock is keyed by the class object, so two first calls make one holder.
    objc_sync_enter(&typeid(Singleton));
    if (!sharedHolder)
        sharedHolder = std::make_shared<Singleton>();
    objc_sync_exit(&typeid(Singleton));
    return sharedHolder;
}

void Singleton::terminate() {
    auto holder = sharedHolder;
    sharedHolder = nullptr;
}

} // namespace halvio
