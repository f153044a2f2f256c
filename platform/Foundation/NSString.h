#pragma once

#include <Foundation/NSObject.h>

#include <string>

class NSString final : public NSObject {
  public:
    explicit NSString(std::string value) : value_(std::move(value)) {}
    static Ref<NSString> stringWithString(std::string value) {
        return std::make_shared<NSString>(std::move(value));
    }

    const std::string& UTF8String() const { return value_; }
    std::size_t length() const { return value_.size(); }
    bool isEqualToString(std::string_view other) const { return value_ == other; }

    // As Foundation: skips leading white space, an optional sign and zeros, then Y, y, T, t or
    // a digit 1 to 9 make the string true.
    bool boolValue() const override;
    // The leading decimal number, saturated to the type; 0 when there is none.
    int32_t intValue() const override;
    int64_t longLongValue() const override;
    float floatValue() const override { return static_cast<float>(doubleValue()); }
    double doubleValue() const override;
    bool isEqual(const NSObject& other) const override;

  private:
    std::string value_;
};
