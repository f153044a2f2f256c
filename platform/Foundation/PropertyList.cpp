#include <Foundation/PropertyListBinaryFormat.h>
#include <Foundation/PropertyListCodec.h>

#include <new>

namespace platform::PropertyList {

id parse(std::string_view bytes) {
    // Every allocation is bounded by the input's size, so running out of memory means the host
    // is out of memory already; the list then reads as nothing rather than throwing into the
    // caller, which expects none.
    try {
        if (bytes.starts_with(detail::kBinaryMagic)) {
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
