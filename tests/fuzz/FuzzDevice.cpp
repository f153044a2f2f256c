/*
 * Keeps a temporary directory that stands in for the device's root, and works on files in it by
 * their device paths. useDeviceRoot has to run first: it records the directory in rootPath, where
 * the cleanup functions find it, and gives it to FileLayer, which resolves the paths for putFile
 * and removeFile.
 */
#include "FuzzDevice.h"

#include <Device/FileLayer.h>
#include <Device/SystemLog.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {
namespace {

std::filesystem::path& rootPath() {
    // Empty until useDeviceRoot has made the directory, which is how later calls know to return at
    // once.
    static std::filesystem::path root;
    return root;
}

void removeRoot() {
    std::error_code error;
    std::filesystem::remove_all(rootPath(), error);
}

std::filesystem::path hostPathOf(std::string_view devicePath) {
    auto path = platform::FileLayer::hostPath(devicePath);
    if (!path)
        std::abort(); // the targets only name plain paths under the root
    return *path;
}

} // namespace

void useDeviceRoot() {
    if (!rootPath().empty())
        return;
    // A memory file system where there is one: every atomic write flushes, and on a disk the
    // flushes would set the pace of the whole run.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::is_directory("/dev/shm", error)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    // mkdtemp replaces the X's in place, so pattern then holds the real name, unique to this
    // process.
    std::string pattern = (folder / "halvio-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    rootPath() = pattern;
    // Registered after rootPath's static was constructed, so at exit the handler runs before that
    // path is destroyed.
    std::atexit(removeRoot);
    platform::FileLayer::setRoot(rootPath());
    // An ofstream creates no parent folders, so they must exist before putFile. The names have no
    // leading slash because joining an absolute path would discard the root.
    for (const char* folder : {"var/mobile/Library/Preferences", "Library/Preferences",
                               "Library/MobileSubstrate/DynamicLibraries",
                               "Library/PreferenceBundles/HalvioPro2.bundle"})
        std::filesystem::create_directories(rootPath() / folder);
}

void putFile(std::string_view devicePath, std::string_view bytes) {
    std::ofstream out(hostPathOf(devicePath), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that is already absent is no error.
void removeFile(std::string_view devicePath) {
    std::error_code error;
    std::filesystem::remove(hostPathOf(devicePath), error);
}

void clearDeviceLeftovers() {
    removeFile(platform::SystemLog::path);
    std::error_code error;
    // Matches the mark anywhere in a name, so ordinary settings files stay.
    for (const char* folder : {"var/mobile/Library/Preferences", "Library/Preferences"})
        for (const auto& entry : std::filesystem::directory_iterator(rootPath() / folder, error))
            if (entry.path().filename().string().find(".unreadable") != std::string::npos)
                std::filesystem::remove(entry.path(), error);
}

std::string_view bytesOf(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Stores to volatile variables must be performed, so the compiler cannot discard the converted
// values as unused.
void convertScalars(const NSObject& value) {
    // The results go nowhere; what is checked is that no conversion faults.
    [[maybe_unused]] volatile bool b = value.boolValue();
    [[maybe_unused]] volatile int32_t i = value.intValue();
    [[maybe_unused]] volatile int64_t l = value.longLongValue();
    [[maybe_unused]] volatile float f = value.floatValue();
    [[maybe_unused]] volatile double d = value.doubleValue();
}

} // namespace fuzz
