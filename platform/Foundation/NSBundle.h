#pragma once

#include <Foundation/NSDictionary.h>

#include <optional>
#include <string>

// A bundle folder on the device: its Info.plist, and its executable loaded on request, which
// registers the bundle's classes so that its principal class can be made by name.
class NSBundle final : public NSObject {
  public:
    // Nothing when the folder holds no readable Info.plist.
    static Ref<NSBundle> bundleWithPath(const std::string& path);

    const std::string& bundlePath() const { return path_; }
    const Ref<NSDictionary>& infoDictionary() const { return info_; }
    // A non-empty string under the key, or nothing.
    std::optional<std::string> stringForInfoKey(const char* key) const;
    // Loads the executable named by CFBundleExecutable once; the reason when it cannot.
    std::optional<std::string> load();
    // A new instance of NSPrincipalClass, or nothing.
    Ref<NSObject> principalInstance() const;

    NSBundle(std::string path, Ref<NSDictionary> info)
        : path_(std::move(path)), info_(std::move(info)) {}

  private:
    std::string path_;
    Ref<NSDictionary> info_;
    bool loaded_ = false;
};
