// The codec's XML reader against the reader on libxml2 that it replaced, on any bytes: both
// give the same value to the bit, or both refuse. The one way they may part is where the reader
// refuses, for a reason of its own, well-formed XML that a list never holds and libxml2 read:
// another encoding than UTF-8, a document type that declares something, bytes after a NUL past
// the document. Built by the fuzz preset (`./run fuzz`), with libxml2 built from Debian's
// source under the same instrumentation.
#include "ExactValue.h"

#include <Foundation/PropertyListCodec.h>
#include <LibXMLPropertyListReader.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto reading = PropertyList::detail::readXML(bytes);
    const id expected = PropertyList::oracle::parseXMLWithLibXML(bytes);
    if (reading.value != nullptr && expected != nullptr) {
        if (!fuzz::sameValue(*reading.value, *expected)) {
            std::fprintf(stderr, "the readers read different values\n");
            __builtin_trap();
        }
        return 0;
    }
    if (reading.value != nullptr) {
        std::fprintf(stderr, "the reader took a list that libxml2 refuses\n");
        __builtin_trap();
    }
    if (expected != nullptr && reading.refusal == PropertyList::detail::XMLRefusal::Malformed) {
        std::fprintf(stderr, "the reader refused as malformed a list that libxml2 reads\n");
        __builtin_trap();
    }
    return 0;
}
