#include <Foundation/NSBundle.h>

#include <Device/FileLayer.h>
#include <Foundation/NSString.h>
#include <runtime/ClassFactory.h>

#include <dlfcn.h>

Ref<NSBundle> NSBundle::bundleWithPath(const std::string& path) {
    auto info = NSDictionary::dictionaryWithContentsOfFile(path + "/Info.plist");
    return info ? Ref<NSBundle>(new NSBundle(path, info)) : nullptr;
}

std::optional<std::string> NSBundle::stringForInfoKey(const char* key) const {
    auto text = objc_cast<NSString>(info_->objectForKey(key));
    if (!text || text->UTF8String().empty())
        return std::nullopt;
    return text->UTF8String();
}

std::optional<std::string> NSBundle::load() {
    if (loaded_)
        return std::nullopt;
    auto executable = stringForInfoKey("CFBundleExecutable");
    // The executable must lie inside the bundle itself.
    if (!executable || executable->find('/') != std::string::npos || *executable == "..")
        return "CFBundleExecutable is missing or names a file outside the bundle";
    std::string devicePath = path_ + "/" + *executable;
    auto hostPath = platform::FileLayer::hostPath(devicePath);
    if (!hostPath || !platform::FileLayer::fileExists(devicePath))
        return "no executable " + devicePath;
    if (!dlopen(hostPath->c_str(), RTLD_NOW | RTLD_LOCAL))
        return "cannot load " + devicePath + ": " + dlerror();
    loaded_ = true;
    return std::nullopt;
}

Ref<NSObject> NSBundle::principalInstance() const {
    auto name = stringForInfoKey("NSPrincipalClass");
    return name ? platform::runtime::makeInstance(*name) : nullptr;
}
