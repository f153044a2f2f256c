/*
 * Describes an error by its user info's text when that is a string, otherwise by domain and code,
 * ending "(NSCocoaErrorDomain error 4.)".
 */
#include <Foundation/NSError.h>

#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>

std::string NSError::localizedDescription() const {
    if (auto info = objc_cast<NSDictionary>(userInfo_))
        if (auto text = objc_cast<NSString>(info->objectForKey(NSLocalizedDescriptionKey)))
            return text->UTF8String();
    return "The operation couldn't be completed. (" + domain_ + " error " + std::to_string(code_) +
           ".)";
}
