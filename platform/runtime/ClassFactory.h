#pragma once

#include <Foundation/NSObject.h>

#include <functional>
#include <string>

namespace platform::runtime {

// Makes an instance of a class that a loaded bundle brought with it. A bundle registers its
// classes when it loads, and a loader then makes the principal class named in the bundle's
// Info.plist, as the runtime's class lookup by name would.
using ClassFactory = std::function<Ref<NSObject>()>;

// A later registration under the same name replaces the earlier one, as the last image loaded
// wins a class name clash.
void registerFactory(const std::string& name, ClassFactory factory);
// A new instance, or nothing when no loaded image registered the class.
Ref<NSObject> makeInstance(const std::string& name);

// Registers the class under its name as its image loads; see OBJC_IMPLEMENTATION.
template <typename T> struct Implementation final {
    explicit Implementation(const char* name) {
        registerFactory(name, [] { return std::make_shared<T>(); });
    }
};

} // namespace platform::runtime

// Stands for "@implementation ClassName": a bundle's class becomes known to the runtime by its
// name when the bundle loads, so that a loader can make the principal class its Info.plist or
// entry names. Written once, at namespace scope, in the class's source.
#define OBJC_IMPLEMENTATION(ClassName)                                                             \
    [[maybe_unused]] static const ::platform::runtime::Implementation<ClassName>                   \
        ClassName##Implementation(#ClassName)
