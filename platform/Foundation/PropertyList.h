#pragma once

#include <Foundation/NSObject.h>

#include <string>
#include <string_view>

// The frameworks' own property-list codec (no phone has it under this name, so it stands in the
// platform namespace): binary ("bplist00") and XML lists, strict and bounds-checked on every
// byte it reads. Anything that is not a well-formed list in full reads as nothing; no input can
// make it read outside its buffer, recurse without bound or allocate without bound.
namespace platform::PropertyList {

enum class Format { XML, Binary };

// Reads a binary or an XML list, told apart by the first bytes. Nothing when malformed.
id parse(std::string_view bytes);

// The list in the given format. Values that a list cannot hold are left out: objects of other
// classes, text that is not UTF-8, containers that contain themselves or nest deeper than a
// reader accepts; in XML also text with characters XML cannot carry and dates outside the years
// 0001 to 9999. A root that cannot be held gives an empty string.
std::string serialize(const NSObject& root, Format format);

// The list as a whole-list writer puts it in a file: XML where XML carries every value exactly,
// bit for bit, and binary otherwise (text with characters XML cannot carry, dates out of its
// years or with a fraction of a second, NaNs with a sign or payload), so that a rewrite gives
// back every value it read. Every reader takes both formats.
std::string serializeForFile(const NSObject& root);

} // namespace platform::PropertyList
