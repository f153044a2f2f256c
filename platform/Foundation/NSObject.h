#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Strong references are shared pointers; weak or unretained ones are weak pointers or plain
// pointers whose owner outlives them.
template <typename T> using Ref = std::shared_ptr<T>;

class NSObject;
using id = Ref<NSObject>;

// The root of every platform and system class. Messages that a class does not implement answer
// as a message to a value that cannot convert would: zero, false or nothing. No value read from
// outside can therefore stop a host with an unrecognised selector.
class NSObject : public std::enable_shared_from_this<NSObject> {
  public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;
    virtual ~NSObject() = default;

    // The class's name, as the runtime knows every class's: its own name, whichever class of the
    // platform or of a bundle it is.
    std::string className() const;
    virtual bool respondsToSelector(std::string_view selector) const;

    // Foundation's scalar conversions, answered by NSNumber and NSString.
    virtual bool boolValue() const { return false; }
    virtual int32_t intValue() const { return 0; }
    virtual int64_t longLongValue() const { return 0; }
    virtual float floatValue() const { return 0.0f; }
    virtual double doubleValue() const { return 0.0; }

    virtual bool isEqual(const NSObject& other) const { return this == &other; }
};

// A strong reference to the object as the class the caller sees it as, as `self` is inside
// one of its methods.
template <typename T> Ref<T> retained(T* object) {
    return std::static_pointer_cast<T>(object->shared_from_this());
}

// Casts a generic reference to a platform class, nothing when it is of another kind.
template <typename T> Ref<T> objc_cast(const id& object) {
    return std::dynamic_pointer_cast<T>(object);
}
