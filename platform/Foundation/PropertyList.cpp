#include <Foundation/PropertyListCodec.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <new>

namespace platform::PropertyList {

namespace detail {

ValueKind valueKind(const NSObject& object) {
    if (const auto* number = dynamic_cast<const NSNumber*>(&object)) {
        switch (number->kind()) {
        case NSNumber::Kind::Boolean:
            return ValueKind::Boolean;
        case NSNumber::Kind::Real:
            return ValueKind::Real;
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

} // namespace detail

id parse(std::string_view bytes) {
    constexpr std::string_view binaryMagic = "bplist00";
    // Every allocation is bounded by the input's size, so running out of memory means the host
    // is out of memory already; the list then reads as nothing rather than throwing into the
    // caller, which expects none.
    try {
        if (bytes.starts_with(binaryMagic)) {
            return detail::parseBinary(bytes);
        }
        return detail::parseXML(bytes);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::string serialize(const NSObject& root, Format format) {
    return format == Format::Binary ? detail::serializeBinary(root) : detail::serializeXML(root);
}

std::string serializeForFile(const NSObject& root) {
    auto xml = detail::serializeXMLExactly(root);
    return xml ? std::move(*xml) : detail::serializeBinary(root);
}

} // namespace platform::PropertyList
