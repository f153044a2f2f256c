// The property-list codec itself, on any bytes: every file reader on the device goes through it.
// What reads must write as a binary list that reads back equal. Built by the fuzz preset
// (`./run fuzz`), with libxml2 built from Debian's source under the same instrumentation.
#include <Foundation/PropertyList.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const id root =
        PropertyList::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (root == nullptr) {
        return 0;
    }
    const id again =
        PropertyList::parse(PropertyList::serialize(*root, PropertyList::Format::Binary));
    if (again == nullptr || !again->isEqual(*root)) {
        __builtin_trap();
    }
    // XML cannot hold every value a binary list can; writing it must still be safe.
    PropertyList::parse(PropertyList::serialize(*root, PropertyList::Format::XML));
    return 0;
}
