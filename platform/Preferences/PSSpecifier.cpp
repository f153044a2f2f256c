/*
 * Reads properties as strings, with a missing or non-string value counting as empty, which also
 * makes identifier() fall back to the name.
 */
#include <Preferences/PSSpecifier.h>

#include <Foundation/NSString.h>

std::string PSSpecifier::identifier() const {
    auto id = stringProperty("id");
    return id.empty() ? name_ : id;
}

std::string PSSpecifier::stringProperty(std::string_view key) const {
    auto text = objc_cast<NSString>(propertyForKey(key));
    return text ? text->UTF8String() : std::string();
}
