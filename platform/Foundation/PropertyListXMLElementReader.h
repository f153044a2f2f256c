#pragma once

#include <Foundation/NSDictionary.h>
#include <Foundation/NSObject.h>
#include <Foundation/PropertyListCodec.h>
#include <Foundation/PropertyListXMLScanner.h>
#include <Foundation/PropertyListXMLValues.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::PropertyList::detail {

// Reads an XML list from the scanner's tags and texts, building the values as it goes: one
// <plist> holding exactly one value, value elements bare, a dictionary's keys and values in
// turn, containers nested at most to the depth limit. A container's values gather on stacks
// that every container shares and move into a container of their own, allocated once at its
// size, when it ends.
class XMLElementReader {
  public:
    explicit XMLElementReader(std::string_view bytes) : scanner_(bytes) {}

    XMLReading read();

  private:
    // An open <plist>, <dict> or <array>. Its values so far lie at the end of the reader's
    // stacks, from the indexes it began at; a dictionary's key waits here for its value.
    struct Open {
        Element element;
        std::size_t firstObject;
        std::size_t firstEntry;
        std::size_t values;
        bool keyWaiting;
        std::string key;
    };

    bool rootElement();
    bool contents();
    bool child(const XMLScanner::Tag& tag);
    bool add(id value);
    bool close();

    XMLScanner scanner_;
    std::vector<Open> open_;
    std::vector<id> objects_;
    NSDictionary::Storage entries_;
    id result_;
};

} // namespace platform::PropertyList::detail
