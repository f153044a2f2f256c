#include <Foundation/NSNumber.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// C's conversion where it is defined; out of range saturates and NaN gives 0, as the hardware
// the platform runs on does, instead of being undefined behaviour.
int64_t saturatingInt64(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kTwoTo63) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value < -kTwoTo63) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

uint64_t saturatingUInt64(double value) {
    if (value < 0.0) {
        return static_cast<uint64_t>(saturatingInt64(value));
    }
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kTwoTo64) {
        return std::numeric_limits<uint64_t>::max();
    }
    return static_cast<uint64_t>(value);
}

// An integral number as a sign and a magnitude, so that signed and unsigned values compare
// without wrapping.
struct Integral {
    bool negative;
    uint64_t magnitude;
    bool operator==(const Integral&) const = default;
};

// The exact integral value of a real, when it has one that 64 bits can hold.
bool integralOfReal(double value, Integral& out) {
    if (!std::isfinite(value) || std::trunc(value) != value) {
        return false;
    }
    if (value < 0.0) {
        if (value < -kTwoTo63) {
            return false;
        }
        const auto signedValue = static_cast<int64_t>(value);
        out = {true, 0 - static_cast<uint64_t>(signedValue)};
        return true;
    }
    if (value >= kTwoTo64) {
        return false;
    }
    out = {false, static_cast<uint64_t>(value)};
    return true;
}

} // namespace

// Numbers are immutable, so every boolean is one of two shared instances, as in Foundation: a
// list of a hundred switches then costs no allocation for its values. They are never destroyed,
// so that a boolean made while other statics are torn down is still valid.
Ref<NSNumber> NSNumber::numberWithBool(bool value) {
    static const auto* const no =
        new Ref<NSNumber>(std::make_shared<NSNumber>(Kind::Boolean, 0, 0.0));
    static const auto* const yes =
        new Ref<NSNumber>(std::make_shared<NSNumber>(Kind::Boolean, 1, 0.0));
    return value ? *yes : *no;
}

Ref<NSNumber> NSNumber::numberWithLongLong(int64_t value) {
    return std::make_shared<NSNumber>(Kind::Integer, static_cast<uint64_t>(value), 0.0);
}

Ref<NSNumber> NSNumber::numberWithUnsignedLongLong(uint64_t value) {
    return std::make_shared<NSNumber>(Kind::Unsigned, value, 0.0);
}

Ref<NSNumber> NSNumber::numberWithDouble(double value) {
    return std::make_shared<NSNumber>(Kind::Real, 0, value);
}

uint64_t NSNumber::unsignedLongLongValue() const {
    return kind_ == Kind::Real ? saturatingUInt64(real_) : bits_;
}

bool NSNumber::boolValue() const {
    return kind_ == Kind::Real ? real_ != 0.0 : bits_ != 0;
}

int32_t NSNumber::intValue() const {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(longLongValue())));
}

int64_t NSNumber::longLongValue() const {
    return kind_ == Kind::Real ? saturatingInt64(real_) : static_cast<int64_t>(bits_);
}

double NSNumber::doubleValue() const {
    switch (kind_) {
    case Kind::Real:
        return real_;
    case Kind::Integer:
        return static_cast<double>(static_cast<int64_t>(bits_));
    case Kind::Boolean:
    case Kind::Unsigned:
        break;
    }
    return static_cast<double>(bits_);
}

// Numbers compare by value across kinds, as Foundation's do: 1, 1.0 and true are equal. The
// comparison is exact: 2^53 + 1 is not equal to the real 2^53. NaN equals NaN, so that a list
// holding one equals itself.
bool NSNumber::isEqual(const NSObject& other) const {
    const auto* number = dynamic_cast<const NSNumber*>(&other);
    if (number == nullptr) {
        return false;
    }
    const bool realHere = kind_ == Kind::Real;
    const bool realThere = number->kind_ == Kind::Real;
    if (realHere && realThere) {
        return real_ == number->real_ || (std::isnan(real_) && std::isnan(number->real_));
    }
    const auto integral = [](const NSNumber& n) {
        const bool negative = n.kind_ == Kind::Integer && static_cast<int64_t>(n.bits_) < 0;
        return Integral{negative, negative ? 0 - n.bits_ : n.bits_};
    };
    if (!realHere && !realThere) {
        return integral(*this) == integral(*number);
    }
    Integral fromReal{};
    const double real = realHere ? real_ : number->real_;
    return integralOfReal(real, fromReal) && fromReal == integral(realHere ? *number : *this);
}
