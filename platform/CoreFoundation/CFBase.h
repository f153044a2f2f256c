#pragma once

#include <string_view>

class NSDictionary;

using CFStringRef = std::string_view;
using CFDictionaryRef = const NSDictionary*;
using CFIndex = long;

#define CFSTR(text) std::string_view(text)

// A function an image exports to the system by its C name, such as a notification callback
// that is found by name; everything else of a deliverable stays hidden.
#define CF_EXPORT extern "C" __attribute__((visibility("default")))

// The CoreFoundation release of the running system, set by the host from the device profile
// before any deliverable is loaded.
extern double kCFCoreFoundationVersionNumber;
