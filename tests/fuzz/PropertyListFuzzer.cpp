// A libFuzzer entry for the property-list reader: any bytes must read without a fault, and what
// reads must write as a binary list that reads back equal. It is built on demand, from the
// repository's root, by one command line made of these words:
//   clang++ -std=c++20 -g -fsanitize=fuzzer,address,undefined -Iplatform
//   tests/fuzz/PropertyListFuzzer.cpp platform/Foundation/PropertyList*.cpp
//   platform/Foundation/{NSString,NSNumber,NSValues,NumberText,Unicode,Base64}.cpp
//   $(xml2-config --cflags --libs)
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
