#pragma once

#include <Foundation/NSObject.h>

#include <optional>
#include <string_view>

// What every XML list reader and the writer share: the characters XML carries, the elements of a
// list, and the value of an element that holds text alone.
namespace platform::PropertyList::detail {

// Characters that XML 1.0 can carry; any other fails a list that holds it, and makes a string
// that no XML list can hold.
inline bool isXMLCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

enum class Element { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False };

std::optional<Element> elementNamed(std::string_view name);

inline bool isContainer(Element element) {
    return element == Element::Dict || element == Element::Array;
}

// What may come next in a container that holds `values` values so far, with a key waiting for
// its value or not: the plist holds one value, a dictionary alternates keys and values, and a
// key is nowhere else.
bool admits(Element container, std::size_t values, bool keyWaiting, Element element);

// The value of an element that holds text alone, nothing when the text is malformed.
id scalarValue(Element element, std::string_view text);

// A decimal or 0x-prefixed integer, or a real, as an XML list spells them; nothing when
// malformed. The writer reads its own reals back with the same function.
id parseInteger(std::string_view text);
id parseReal(std::string_view text);

} // namespace platform::PropertyList::detail
