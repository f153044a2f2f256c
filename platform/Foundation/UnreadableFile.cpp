#include <Foundation/UnreadableFile.h>

#include <Device/FileLayer.h>
#include <Foundation/NSDictionary.h>

#include <iostream>

namespace platform {

void keepUnreadableFileAside(const std::string& devicePath, const char* writer) {
    auto bytes = FileLayer::readFile(devicePath);
    if (!bytes || NSDictionary::dictionaryWithContentsOfFile(devicePath))
        return;
    FileLayer::writeFileAtomically(devicePath + ".unreadable", *bytes);
    std::cerr << writer << ": " << devicePath << " is not a property list of a dictionary; kept as "
              << devicePath << ".unreadable\n";
}

} // namespace platform
