/*
 * Wraps plain C++ values in Foundation objects, choosing the NSNumber factory by kind so booleans,
 * reals and integers are made as such.
 */
#include "support/Values.h"

#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

Ref<NSObject> boolean(bool value) {
    return NSNumber::numberWithBool(value);
}
Ref<NSObject> real(double value) {
    return NSNumber::numberWithDouble(value);
}
Ref<NSObject> integer(int64_t value) {
    return NSNumber::numberWithLongLong(value);
}
Ref<NSObject> string(const std::string& value) {
    return NSString::stringWithString(value);
}
