#pragma once

#include <string_view>

class NSDictionary;

using CFStringRef = std::string_view;
using CFDictionaryRef = const NSDictionary*;
using CFIndex = long;

#define CFSTR(text) std::string_view(text)

// The CoreFoundation release of the running system, set by the host from the device profile
// before any deliverable is loaded.
extern double kCFCoreFoundationVersionNumber;
