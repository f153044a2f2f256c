#pragma once

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSObject.h>
#include <Foundation/PropertyListCodec.h>

#include <cstdint>
#include <string>
#include <vector>

namespace platform::PropertyList::detail {

// Writes one binary list: every object once, in the order a walk from the root meets it, each
// number in the fewest of 1, 2, 4 or 8 bytes that holds it, and the offset table and
// references as narrow as the list allows. What no list can hold is left out.
class BinaryWriter {
  public:
    // The list; an empty string when the root itself cannot be held.
    std::string write(const NSObject& root);

  private:
    // An object in the list, with the numbers of the objects it refers to: an array's elements;
    // a dictionary's keys, then its values. A key is a string object of its own.
    struct Entry {
        const NSObject* object;
        const std::string* key;
        std::vector<uint64_t> refs;
    };

    bool admits(const NSObject& object) const;
    uint64_t add(const NSObject& object);
    std::vector<uint64_t> addElements(const NSArray& array);
    std::vector<uint64_t> addEntries(const NSDictionary& dictionary);
    void encode(std::string& out, const Entry& entry) const;
    void appendTable(std::string& out, const std::vector<uint64_t>& offsets) const;

    std::vector<Entry> entries_;
    ContainerPath path_;
    uint64_t refSize_ = 0;
};

} // namespace platform::PropertyList::detail
