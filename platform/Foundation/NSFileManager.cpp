/*
 * Answers existence checks through the device's file layer, from one shared manager created on
 * first use.
 */
#include <Foundation/NSFileManager.h>

#include <Device/FileLayer.h>

Ref<NSFileManager> NSFileManager::defaultManager() {
    static const Ref<NSFileManager> manager = std::make_shared<NSFileManager>();
    return manager;
}

bool NSFileManager::fileExistsAtPath(std::string_view path) const {
    return platform::FileLayer::fileExists(path);
}
