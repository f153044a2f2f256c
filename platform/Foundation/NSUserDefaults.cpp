/*
 * Reads and writes one suite's values through CFPreferences, naming the same suite, current user
 * and any host in each call, so that a value is looked up in the domain it was set in.
 */
#include <Foundation/NSUserDefaults.h>

#include <CoreFoundation/CFPreferences.h>
#include <Foundation/NSNumber.h>

id NSUserDefaults::objectForKey(std::string_view key) const {
    return CFPreferencesCopyValue(key, suite_, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}

bool NSUserDefaults::boolForKey(std::string_view key) const {
    auto value = objectForKey(key);
    return value && value->boolValue();
}

void NSUserDefaults::setObjectForKey(id value, std::string_view key) {
    // The value may be null: removeObjectForKey passes nullptr through here.
    CFPreferencesSetValue(key, std::move(value), suite_, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
}

void NSUserDefaults::setBoolForKey(bool value, std::string_view key) {
    setObjectForKey(NSNumber::numberWithBool(value), key);
}

bool NSUserDefaults::synchronize() {
    return CFPreferencesSynchronize(suite_, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}
