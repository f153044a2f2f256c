#include <UIKit/UIImage.h>

#include <Device/FileLayer.h>

#include <cstdint>

namespace {
uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}
} // namespace

Ref<UIImage> UIImage::imageWithContentsOfFile(const std::string& path) {
    auto bytes = platform::FileLayer::readFile(path);
    // The size comes from the PNG header: signature, then the IHDR chunk's width and height.
    if (!bytes || bytes->size() < 24 || bytes->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        bytes->compare(12, 4, "IHDR") != 0)
        return nullptr;
    return std::make_shared<UIImage>(path, CGSize{static_cast<double>(bigEndian32(*bytes, 16)),
                                                  static_cast<double>(bigEndian32(*bytes, 20))});
}
