/*
 * Builds a throwaway device root for the benchmarks and writes the settings file they read.
 * makeDevice has to run first: it fills the one static path behind rootSlot, installs the package
 * there and configures the platform for that root. settingsBytes then builds the contents, which
 * writeSettings sends through the platform, while replaceSettings goes straight to the host file.
 * A failure prints a message and ends the process with status 1.
 */
#include "BenchDevice.h"

#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Device/PackageInstaller.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace bench {
namespace {

std::filesystem::path& rootSlot() {
    static std::filesystem::path root;
    return root;
}

void removeRoot() {
    std::error_code error;
    if (!rootSlot().empty())
        std::filesystem::remove_all(rootSlot(), error);
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

} // namespace

std::filesystem::path makeDevice() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvio-bench-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    rootSlot() = pattern;
    // The static path was built before this registration, so at exit the handler runs before the
    // path is destroyed. Registering ahead of the install means a failed install, which leaves
    // through std::exit, still removes the root.
    std::atexit(removeRoot);
    if (auto installed = platform::installPackage(HALVIO_PACKAGE_DIR, rootSlot()); !installed)
        fail(installed.error().c_str());
    platform::Device::configure(rootSlot(), platform::DeviceProfile{});
    std::filesystem::create_directories(rootSlot() / "var/mobile/Library/Preferences");
    return rootSlot();
}

std::string listedApplication(int index) {
    return "com.example.application" + std::to_string(index);
}

std::string settingsBytes(platform::PropertyList::Format format, int listed, bool variant) {
    auto settings = NSMutableDictionary::dictionary();
    settings->setObjectForKey(NSNumber::numberWithBool(true), "enabled");
    settings->setObjectForKey(NSNumber::numberWithBool(true), "autoDismiss");
    settings->setObjectForKey(NSNumber::numberWithFloat(5.0f), "dismissTime");
    settings->setObjectForKey(NSNumber::numberWithInt(1), "alertStyle");
    settings->setObjectForKey(NSNumber::numberWithFloat(0.1f), "setAlpha");
    settings->setObjectForKey(NSNumber::numberWithBool(true), "landscape");
    settings->setObjectForKey(NSNumber::numberWithBool(true), "lumaStep");
    settings->setObjectForKey(NSNumber::numberWithFloat(0.05f), "Increment");
    settings->setObjectForKey(NSNumber::numberWithBool(variant), "forceMode");
    // Even indexes are true and odd ones false: 100 listed applications give 50 of each, and 109
    // keys with the nine above.
    for (int index = 0; index < listed; ++index)
        settings->setObjectForKey(NSNumber::numberWithBool(index % 2 == 0),
                                  "HVDisable-" + listedApplication(index));
    // The same serialiser the preferences system and writeToFile:atomically: use.
    return platform::PropertyList::serialize(*settings, format);
}

void writeSettings(platform::PropertyList::Format format, int listed) {
    if (!platform::FileLayer::writeFileAtomically(kSettingsFile, settingsBytes(format, listed)))
        fail("cannot write the settings file");
}

std::string settingsHostPath() {
    auto path = platform::FileLayer::hostPath(kSettingsFile);
    if (!path)
        fail("the settings file has no host path");
    return path->string();
}

void replaceSettings(const std::string& bytes) {
    const std::string target = settingsHostPath();
    // Beside the target, so that the rename stays within one file system and swaps the file in one
    // step.
    const std::string temporary = target + ".bench";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool written =
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    // close comes first in the condition, so the descriptor is released even after a short write,
    // and a failing close counts as a failed write.
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), target.c_str()) != 0)
        fail("cannot replace the settings file");
}

} // namespace bench
