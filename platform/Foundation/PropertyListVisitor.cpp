/*
 * Sorts an object into the kind of list value it is by its dynamic type, so that visit can cast it
 * to that class and call the matching visitor member.
 */
#include <Foundation/PropertyListVisitor.h>

namespace platform::PropertyList {

ValueKind valueKind(const NSObject& object) {
    if (const auto* number = dynamic_cast<const NSNumber*>(&object)) {
        switch (number->kind()) {
        case NSNumber::Kind::Boolean:
            return ValueKind::Boolean;
        case NSNumber::Kind::Real:
            return ValueKind::Real;
        // Both kinds of whole number share one answer; visit asks the number's kind again to
        // choose between integer and unsignedInteger.
        case NSNumber::Kind::Integer:
        case NSNumber::Kind::Unsigned:
            return ValueKind::Integer;
        }
    }
    if (dynamic_cast<const NSString*>(&object) != nullptr) {
        return ValueKind::String;
    }
    if (dynamic_cast<const NSData*>(&object) != nullptr) {
        return ValueKind::Data;
    }
    if (dynamic_cast<const NSDate*>(&object) != nullptr) {
        return ValueKind::Date;
    }
    if (dynamic_cast<const NSArray*>(&object) != nullptr) {
        return ValueKind::Array;
    }
    if (dynamic_cast<const NSDictionary*>(&object) != nullptr) {
        return ValueKind::Dictionary;
    }
    return ValueKind::Other;
}

} // namespace platform::PropertyList
