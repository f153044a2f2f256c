/*
 * Turns a bundle folder into loaded code and a principal object. A bundle is made only if its
 * Info.plist yields a dictionary, and both the executable's name and the principal class's name
 * are looked up there later. principalInstance does not load anything itself, so a class that
 * lives in the executable needs a successful load first.
 */
#include <Foundation/NSBundle.h>

#include <Device/FileLayer.h>
#include <Foundation/NSString.h>
#include <runtime/ClassFactory.h>

#include <dlfcn.h>

namespace {

// Foundation's codes for an executable that is missing and for one that will not load.
constexpr long kExecutableNotFound = 4;
constexpr long kExecutableLoadError = 3587;

} // namespace

Ref<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    auto info = NSDictionary::dictionaryWithContentsOfFile(path + "/Info.plist");
    return info ? Ref<NSBundle>(new NSBundle(path, info)) : nullptr;
}

// A missing key, a value that is not a string and an empty string all give nullopt, so callers
// have one case to test.
std::optional<std::string> NSBundle::stringForInfoKey(const char* key) const {
    auto text = objc_cast<NSString>(info_->objectForKey(key));
    if (!text || text->UTF8String().empty())
        return std::nullopt;
    return text->UTF8String();
}

bool NSBundle::loadAndReturnError(Ref<NSError>* error) {
    // Returns false so that each failing step can report and leave in one statement; a null error
    // pointer skips the report.
    auto failed = [error](long code, const std::string& description) {
        if (error) {
            auto info = NSMutableDictionary::dictionary();
            info->setObjectForKey(NSString::stringWithString(description),
                                  NSLocalizedDescriptionKey);
            *error = NSError::errorWithDomainCodeUserInfo("NSCocoaErrorDomain", code, info);
        }
        return false;
    };
    // loaded_ is set only after dlopen succeeds, so a failed attempt can be repeated.
    if (loaded_)
        return true;
    auto executable = stringForInfoKey("CFBundleExecutable");
    // The executable must lie inside the bundle itself.
    if (!executable || executable->find('/') != std::string::npos || *executable == "..")
        return failed(kExecutableNotFound,
                      "CFBundleExecutable is missing or names a file outside the bundle");
    std::string devicePath = path_ + "/" + *executable;
    // dlopen needs the host's path, while the messages keep the device path.
    auto hostPath = platform::FileLayer::hostPath(devicePath);
    if (!hostPath || !platform::FileLayer::fileExists(devicePath))
        return failed(kExecutableNotFound, "no executable " + devicePath);
    if (!dlopen(hostPath->c_str(), RTLD_NOW | RTLD_LOCAL))
        return failed(kExecutableLoadError, "cannot load " + devicePath + ": " + dlerror());
    loaded_ = true;
    return true;
}

Ref<NSObject> NSBundle::principalInstance() const {
    auto name = stringForInfoKey("NSPrincipalClass");
    return name ? platform::runtime::makeInstance(*name) : nullptr;
}
