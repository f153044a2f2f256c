// The property-list codec itself, on any bytes: every file reader on the device goes through it.
// What reads must come back the same to the bit from a binary list, and from the list a
// whole-list writer puts in a file (XML where XML carries every value exactly). A plain XML
// list, which may leave values out, must still read. Built by the fuzz preset (`./run fuzz`).
#include "ExactValue.h"

#include <Foundation/PropertyList.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void expectSameAfter(const NSObject& root, const std::string& list) {
    const id again = PropertyList::parse(list);
    if (again == nullptr || !fuzz::sameValue(*again, root))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const id root =
        PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (root == nullptr) {
        return 0;
    }
    expectSameAfter(*root, PropertyList::serialize(*root, PropertyList::Format::Binary));
    expectSameAfter(*root, PropertyList::serializeForFile(*root));
    // XML cannot hold every value a binary list can and leaves those out; what it writes must
    // still be a list.
    const std::string xml = PropertyList::serialize(*root, PropertyList::Format::XML);
    if (!xml.empty() && PropertyList::parse(xml) == nullptr)
        __builtin_trap();
    return 0;
}
