#pragma once

#include <Foundation/NSObject.h>

#include <functional>
#include <map>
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

using Methods = std::map<std::string, void (*)(), std::less<>>;
// Adds the class to the runtime's registry with its methods (see objc.h).
void registerBundleClass(const std::string& name, Methods methods);

// Registers the class under its name, with the methods it lets the runtime call by selector,
// as its image loads; see OBJC_IMPLEMENTATION.
template <typename T> struct Implementation final {
    Implementation(const char* name, Methods methods) {
        registerFactory(name, [] { return std::make_shared<T>(); });
        registerBundleClass(name, std::move(methods));
    }
};

// A method's implementation as the runtime calls it: the receiver as an object, the selector,
// then the method's own arguments.
template <typename> struct MethodCall;
template <typename T, typename... Args> struct MethodCall<void (T::*)(Args...)> {
    template <void (T::*Method)(Args...)>
    static void call(NSObject* self, const char*, Args... args) {
        (static_cast<T*>(self)->*Method)(args...);
    }
};
template <auto Method> void (*methodImplementation())() {
    return reinterpret_cast<void (*)()>(&MethodCall<decltype(Method)>::template call<Method>);
}

} // namespace platform::runtime

// Stands for "@implementation ClassName": a bundle's class becomes known to the runtime by its
// name when the bundle loads, so that a loader can make the principal class its Info.plist or
// entry names, with the methods given as OBJC_METHOD(selector, method), which a framework can
// then call by selector (a button row's action). Written once, at namespace scope, in the
// class's source.
#define OBJC_IMPLEMENTATION(ClassName, ...)                                                        \
    [[maybe_unused]] static const ::platform::runtime::Implementation<ClassName>                   \
        ClassName##Implementation(#ClassName, {__VA_ARGS__})
#define OBJC_METHOD(selector, method)                                                              \
    ::platform::runtime::Methods::value_type(selector,                                             \
                                             ::platform::runtime::methodImplementation<&method>())
