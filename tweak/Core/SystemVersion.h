#pragma once

#include <CoreFoundation/CFBase.h>

// The releases the library tells apart, by CoreFoundation version number.
namespace halvio {

inline constexpr double kCFVersionIOS8 = 1140.1;
inline constexpr double kCFVersionIOS8_2 = 1142.16;
inline constexpr double kCFVersionIOS9 = 1240.1;
inline constexpr double kCFVersionIOS11 = 1443.0;

inline bool isIOS8Release() {
    return kCFCoreFoundationVersionNumber >= kCFVersionIOS8 &&
           kCFCoreFoundationVersionNumber < kCFVersionIOS9;
}

} // namespace halvio
