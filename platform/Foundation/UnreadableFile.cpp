#include <Foundation/UnreadableFile.h>

#include <Device/FileLayer.h>
#include <Device/SystemLog.h>
#include <Foundation/NSDictionary.h>

#include <optional>

namespace platform {
namespace {

std::string copyName(const std::string& devicePath, int number) {
    return devicePath + ".unreadable" + (number == 1 ? "" : "." + std::to_string(number));
}

// The name the bytes are kept under: the first free one, or the one that holds them already.
// Nothing when no copy could be written.
std::optional<std::string> keep(const std::string& devicePath, const std::string& bytes,
                                bool& keptBefore) {
    for (int number = 1;; ++number) {
        const std::string name = copyName(devicePath, number);
        if (FileLayer::writeNewFile(name, bytes))
            return name;
        auto kept = FileLayer::readFile(name);
        if (kept == bytes) {
            keptBefore = true;
            return name;
        }
        // A name that is taken holds something else (or cannot be read): try the next. A name
        // that cannot be written at all ends the search.
        if (!kept && !FileLayer::fileExists(name))
            return std::nullopt;
    }
}

} // namespace

void keepUnreadableFileAside(const std::string& devicePath, const char* writer) {
    auto bytes = FileLayer::readFile(devicePath);
    if (!bytes || NSDictionary::dictionaryWithContentsOfFile(devicePath))
        return;
    bool keptBefore = false;
    auto name = keep(devicePath, *bytes, keptBefore);
    const std::string what =
        std::string(writer) + ": " + devicePath + " is not a property list of a dictionary; ";
    if (!name)
        SystemLog::write(what + "its bytes could not be kept");
    else
        SystemLog::write(what + (keptBefore ? "already kept as " : "kept as ") + *name);
}

} // namespace platform
