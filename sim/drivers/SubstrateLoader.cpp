/*
 * Picks the libraries meant for one process and opens them. Each filter plist in the folder is
 * matched against the process's names, and a match leads to the library of the same base name
 * beside it. One library's failure does not stop the rest.
 */
#include <drivers/SubstrateLoader.h>

#include <Device/FileLayer.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>

#include <dlfcn.h>
#include <iostream>

namespace platform::Substrate {
namespace {

constexpr const char* kLibraryFolder = "/Library/MobileSubstrate/DynamicLibraries";

bool listNames(const NSDictionary& filter, const char* key, const std::string& name) {
    auto names = objc_cast<NSArray>(filter.objectForKey(key));
    if (!names)
        return false;
    for (const auto& entry : names->objects())
        if (auto text = objc_cast<NSString>(entry); text && text->isEqualToString(name))
            return true;
    return false;
}

bool filterMatches(const std::string& plistPath, const std::string& bundleIdentifier,
                   const std::string& executable) {
    auto plist = NSDictionary::dictionaryWithContentsOfFile(plistPath);
    auto filter = plist ? objc_cast<NSDictionary>(plist->objectForKey("Filter")) : nullptr;
    // A match in either list is enough; a plist without a Filter dictionary matches no process.
    return filter && (listNames(*filter, "Bundles", bundleIdentifier) ||
                      listNames(*filter, "Executables", executable));
}

} // namespace

std::vector<std::string> loadLibrariesFor(const std::string& bundleIdentifier,
                                          const std::string& executable) {
    std::vector<std::string> loaded;
    for (const auto& plistPath : FileLayer::listFolder(kLibraryFolder, ".plist")) {
        if (!filterMatches(plistPath, bundleIdentifier, executable))
            continue;
        // The 6 is the length of ".plist", the suffix the listing asked for: Foo.plist leads to
        // Foo.dylib.
        std::string library = plistPath.substr(0, plistPath.size() - 6) + ".dylib";
        auto hostPath = FileLayer::hostPath(library);
        if (!hostPath || !FileLayer::fileExists(library))
            continue;
        // RTLD_NOW makes an unresolved function fail here rather than at its first call, and
        // RTLD_LOCAL keeps the library's symbols from those loaded later. The handle is not kept,
        // so nothing here unloads the library.
        if (dlopen(hostPath->c_str(), RTLD_NOW | RTLD_LOCAL)) {
            loaded.push_back(library);
        } else {
            std::cerr << "substrate: cannot load " << library << ": " << dlerror() << "\n";
        }
    }
    return loaded;
}

} // namespace platform::Substrate
