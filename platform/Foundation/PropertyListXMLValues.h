#pragma once

#include <Foundation/NSObject.h>

#include <optional>
#include <string_view>

// What every XML list reader shares: the elements of a list, and the value of an element that
// holds text alone.
namespace PropertyList::detail {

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

} // namespace PropertyList::detail
