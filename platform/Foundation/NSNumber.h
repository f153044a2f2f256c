#pragma once

#include <Foundation/NSObject.h>

#include <cstdint>

class NSNumber final : public NSObject {
  public:
    // Unsigned holds the values above INT64_MAX, which binary lists carry in 16 bytes.
    enum class Kind { Boolean, Integer, Unsigned, Real };

    static Ref<NSNumber> numberWithBool(bool value);
    static Ref<NSNumber> numberWithLongLong(int64_t value);
    static Ref<NSNumber> numberWithUnsignedLongLong(uint64_t value);
    static Ref<NSNumber> numberWithDouble(double value);
    static Ref<NSNumber> numberWithFloat(float value) { return numberWithDouble(value); }
    static Ref<NSNumber> numberWithInt(int32_t value) { return numberWithLongLong(value); }

    Kind kind() const { return kind_; }
    uint64_t unsignedLongLongValue() const;

    bool boolValue() const override;
    // Keeps the low 32 bits, as Foundation does: 2 + 2^32 reads as 2.
    int32_t intValue() const override;
    int64_t longLongValue() const override;
    float floatValue() const override { return static_cast<float>(doubleValue()); }
    double doubleValue() const override;
    bool isEqual(const NSObject& other) const override;

    NSNumber(Kind kind, uint64_t bits, double real) : kind_(kind), bits_(bits), real_(real) {}

  private:
    Kind kind_;
    uint64_t bits_; // booleans and integers, two's complement for signed ones
    double real_;
};
