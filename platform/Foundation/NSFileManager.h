#pragma once

#include <Foundation/NSObject.h>

#include <string_view>

// The process's view of the device's file system.
class NSFileManager final : public NSObject {
  public:
    static Ref<NSFileManager> defaultManager();

    // Whether anything stands at the device path: a file, a folder or a link.
    bool fileExistsAtPath(std::string_view path) const;
};
