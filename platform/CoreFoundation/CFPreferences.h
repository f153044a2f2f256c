#pragma once

#include <CoreFoundation/CFBase.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>

#include <optional>
#include <string>

inline constexpr CFStringRef kCFPreferencesCurrentUser = "kCFPreferencesCurrentUser";
inline constexpr CFStringRef kCFPreferencesAnyUser = "kCFPreferencesAnyUser";
inline constexpr CFStringRef kCFPreferencesCurrentHost = "kCFPreferencesCurrentHost";
inline constexpr CFStringRef kCFPreferencesAnyHost = "kCFPreferencesAnyHost";

// The preferences system, on each domain's file: "/var/mobile/Library/Preferences/DOMAIN.plist"
// for the current user. Reads see the file as it is on disk; writes are written through at once
// as binary lists, each read-modify-write serialised with the other writers of the file.

// The keys present in the domain, or nothing when it holds none.
Ref<NSArray> CFPreferencesCopyKeyList(CFStringRef domain, CFStringRef user, CFStringRef host);
// The values of the keys (all keys when none are given) in one request.
Ref<NSDictionary> CFPreferencesCopyMultiple(const NSArray* keys, CFStringRef domain,
                                            CFStringRef user, CFStringRef host);
id CFPreferencesCopyValue(CFStringRef key, CFStringRef domain, CFStringRef user, CFStringRef host);
// Nothing as the value removes the key.
void CFPreferencesSetValue(CFStringRef key, id value, CFStringRef domain, CFStringRef user,
                           CFStringRef host);
bool CFPreferencesSynchronize(CFStringRef domain, CFStringRef user, CFStringRef host);

namespace platform::Preferences {
// The device path of a domain's file, or nothing for a name that is no domain.
std::optional<std::string> pathForDomain(std::string_view domain, std::string_view user);
// How many read requests this process has made of the preferences system.
std::size_t readRequests();
} // namespace platform::Preferences
