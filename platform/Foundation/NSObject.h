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

    virtual std::string className() const { return "NSObject"; }
    virtual bool respondsToSelector(std::string_view selector) const;

    // Foundation's scalar conversions, answered by NSNumber and NSString.
    virtual bool boolValue() const { return false; }
    virtual int32_t intValue() const { return 0; }
    virtual int64_t longLongValue() const { return 0; }
    virtual float floatValue() const { return 0.0f; }
    virtual double doubleValue() const { return 0.0; }

    virtual bool isEqual(const NSObject& other) const { return this == &other; }
};

// Casts a generic reference to a platform class, nothing when it is of another kind.
template <typename T> Ref<T> objc_cast(const id& object) {
    return std::dynamic_pointer_cast<T>(object);
}
