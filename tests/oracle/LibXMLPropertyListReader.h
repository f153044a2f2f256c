#pragma once

#include <Foundation/NSObject.h>

#include <string_view>

namespace platform::PropertyList::oracle {

// An XML list read through libxml2; nothing when malformed.
id parseXMLWithLibXML(std::string_view bytes);

} // namespace platform::PropertyList::oracle
