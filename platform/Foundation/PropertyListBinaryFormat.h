#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

// The binary format: the magic "bplist00", the objects, a table of each object's offset, and a
// 32-byte trailer: six unused bytes, the size of an offset and of an object reference, the number
// of objects, the top object's number and the offset table's offset. Each object starts with a
// marker byte: its kind in the high four bits, a size or count in the low four (15: the count
// follows as an integer object).
namespace platform::PropertyList::detail {

constexpr std::string_view kBinaryMagic = "bplist00";
constexpr uint64_t kTrailerSize = 32;
constexpr uint64_t kSignBit = uint64_t{1} << 63;

enum Marker : uint8_t {
    kFalse = 0x08,
    kTrue = 0x09,
    kInteger = 0x10,
    kReal = 0x20,
    kDate = 0x33,
    kData = 0x40,
    kASCIIString = 0x50,
    kUTF16String = 0x60,
    kArray = 0xA0,
    kDictionary = 0xD0,
};

// Whether every byte is below 0x80: the high bits of all of them ORed together, eight bytes at
// a time. The text of a list is nearly always ASCII, so there is no point stopping early.
inline bool isASCII(std::string_view text) {
    constexpr uint64_t kHighBits = 0x8080808080808080;
    uint64_t bits = 0;
    std::size_t at = 0;
    for (; text.size() - at >= sizeof bits; at += sizeof bits) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        bits |= word;
    }
    for (; at < text.size(); ++at) {
        bits |= static_cast<unsigned char>(text[at]);
    }
    return (bits & kHighBits) == 0;
}

} // namespace platform::PropertyList::detail
