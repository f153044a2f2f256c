#pragma once

#include <Foundation/NSObject.h>

// The round-trip oracles' comparison: two values the same to the bit. Stricter than isEqual,
// which takes 0.0 for -0.0, every NaN for every other, and a boolean for the number 1.
namespace fuzz {

bool sameValue(const NSObject& a, const NSObject& b);

} // namespace fuzz
