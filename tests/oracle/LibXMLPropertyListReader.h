#pragma once

#include <Foundation/NSObject.h>

#include <string_view>

namespace PropertyList::oracle {

// An XML list read through libxml2; nothing when malformed.
id parseXMLWithLibXML(std::string_view bytes);

} // namespace PropertyList::oracle
