#pragma once

#include <runtime/ClassFactory.h>

#include <map>
#include <string>

// The object runtime's class registry. Platform classes that a deliverable does not link
// against are reached by name; a class the running system lacks yields nothing.
struct objc_class;
using Class = objc_class*;
using SEL = const char*;
// A method implementation; callers cast it to the method's own signature, receiver and
// selector first.
using IMP = void (*)();

struct objc_class {
    std::string name;
    std::map<std::string, IMP, std::less<>> methods;
};

Class objc_getClass(const char* name);
// The implementation in force for the instance method, or nothing when the class has none.
IMP class_getMethodImplementation(Class cls, SEL selector);

// The runtime's recursive lock keyed by an object.
void objc_sync_enter(const void* object);
void objc_sync_exit(const void* object);

namespace platform::runtime {

// Adds a platform class to the registry with its hookable instance methods. Called once per
// class, at the platform's own start.
Class registerClass(const std::string& name, std::map<std::string, IMP, std::less<>> methods);

// Calls the implementation in force for a hookable method.
template <typename Receiver, typename... Args>
void send(Class cls, Receiver* receiver, SEL selector, Args... args) {
    using Method = void (*)(Receiver*, SEL, Args...);
    if (IMP imp = class_getMethodImplementation(cls, selector))
        reinterpret_cast<Method>(imp)(receiver, selector, args...);
}

} // namespace platform::runtime
