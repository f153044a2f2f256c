#include <Foundation/PropertyListBinaryReader.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyListBinaryFormat.h>
#include <Foundation/PropertyListCodec.h>
#include <Foundation/Unicode.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace platform::PropertyList::detail {
namespace {

// Whether `size` bytes at `at` lie before `end`, in arithmetic that cannot overflow.
bool fits(uint64_t at, uint64_t size, uint64_t end) {
    return size <= end && at <= end - size;
}

} // namespace

// The private members are defined inline, as members defined inside their class are: one
// defined otherwise may be replaced when the shared library loads, so the compiler would
// neither inline it nor call it directly, and a list's reading is these small functions.
id BinaryReader::read() {
    if (!readTrailer()) {
        return nullptr;
    }
    marks_.assign(count_, 0);
    // Objects may be shared, and each reference reads its object afresh, so a small file
    // could expand into a huge or exponential tree. A list without sharing produces at most
    // one object per byte (each reference takes at least one) and at most one and a half
    // bytes of text per byte (UTF-16 widening to UTF-8), so a budget of a few times the
    // input's size admits every such list and refuses what sharing blows up.
    budget_ = kBudgetPerByte * bytes_.size();
    return readObject(top_, 0);
}

// Takes what an object's contents cost from the budget; false when it is spent.
inline bool BinaryReader::spend(uint64_t bytes) {
    if (bytes > budget_) {
        return false;
    }
    budget_ -= bytes;
    return true;
}

// A big-endian unsigned number of 1 to 8 bytes at `at`, where the caller has made sure that
// it lies in the input. The checks are made once per range (the trailer, the offset table,
// a container's references), not once per number, and every result is a plain value: the
// reader's inner loop is these reads.
uint64_t BinaryReader::load(uint64_t at, uint64_t size) const {
    const auto* byte = reinterpret_cast<const unsigned char*>(bytes_.data()) + at;
    if (size == 1) {
        return byte[0];
    }
    uint64_t value = 0;
    for (uint64_t i = 0; i < size; ++i) {
        value = (value << 8) | byte[i];
    }
    return value;
}

// A number of 1 to 8 bytes in the objects' area, which ends where the offset table starts;
// false when it does not lie there.
inline bool BinaryReader::objectNumber(uint64_t at, uint64_t size, uint64_t& value) const {
    if (!fits(at, size, tableOffset_)) {
        return false;
    }
    value = load(at, size);
    return true;
}

inline bool BinaryReader::readTrailer() {
    const uint64_t size = bytes_.size();
    if (size < kBinaryMagic.size() + kTrailerSize) {
        return false;
    }
    const uint64_t trailer = size - kTrailerSize;
    offsetSize_ = load(trailer + 6, 1);
    refSize_ = load(trailer + 7, 1);
    count_ = load(trailer + 8, 8);
    top_ = load(trailer + 16, 8);
    tableOffset_ = load(trailer + 24, 8);
    const bool sizesValid = offsetSize_ >= 1 && offsetSize_ <= 8 && refSize_ >= 1 && refSize_ <= 8;
    // Objects lie between the magic and the offset table, which ends before the trailer, so
    // every object number below the count has its offset in the input.
    return sizesValid && count_ >= 1 && top_ < count_ && tableOffset_ > kBinaryMagic.size() &&
           tableOffset_ <= trailer && count_ <= (trailer - tableOffset_) / offsetSize_;
}

// Where an object starts: its marker and the byte after it. Each object read, key or value,
// takes one from the budget, shared or not.
inline bool BinaryReader::startOf(uint64_t ref, Start& start) {
    if (ref >= count_ || !spend(1)) {
        return false;
    }
    const uint64_t offset = load(tableOffset_ + ref * offsetSize_, offsetSize_);
    if (offset < kBinaryMagic.size() || offset >= tableOffset_) {
        return false;
    }
    start = {static_cast<uint8_t>(bytes_[offset]), offset + 1};
    return true;
}

inline id BinaryReader::readObject(uint64_t ref, std::size_t depth) {
    Start start{};
    if (!startOf(ref, start)) {
        return nullptr;
    }
    const uint8_t marker = start.marker;
    const uint64_t at = start.at;
    const uint8_t low = marker & 0x0F;
    switch (marker & 0xF0) {
    case 0x00:
        return readBoolean(marker);
    case kInteger:
        return readInteger(at, low);
    case kReal:
        return readReal(at, low);
    case kDate & 0xF0:
        return marker == kDate ? readDate(at) : nullptr;
    case kData:
        return readShared(ref, [&] { return readData(at, low); });
    case kASCIIString:
    case kUTF16String:
        return readShared(ref, [&] { return readString(start); });
    case kArray:
        return readContainer(ref, depth, [&] { return readArray(at, low, depth); });
    case kDictionary:
        return readContainer(ref, depth, [&] { return readDictionary(at, low, depth); });
    default:
        // Null, fill, UIDs, sets and unassigned markers: nothing that our lists hold.
        return nullptr;
    }
}

// A container read while it is on the path from the top object, so that one containing
// itself, directly or not, is found instead of recursing without end.
template <typename Read>
inline id BinaryReader::readContainer(uint64_t ref, std::size_t depth, Read read) {
    if ((marks_[ref] & kOnPath) != 0 || depth >= kMaxDepth) {
        return nullptr;
    }
    marks_[ref] |= kOnPath;
    id container = read();
    marks_[ref] &= ~kOnPath;
    return container;
}

// A string or data object that more than one reference names is built once more at its
// second reference, and that value shared by every reference after, since neither can
// change; the first reference's is built before any other is known. Each reference still
// spends what building it would, so that the budget refuses what it refused before.
template <typename Read> inline id BinaryReader::readShared(uint64_t ref, Read read) {
    if ((marks_[ref] & kSeen) == 0) {
        marks_[ref] |= kSeen;
        return read();
    }
    if (built_.empty()) {
        built_.resize(count_);
    }
    Built& built = built_[ref];
    if (built.value != nullptr) {
        return spend(built.cost) ? built.value : nullptr;
    }
    const uint64_t before = budget_;
    built.value = read();
    built.cost = before - budget_;
    return built.value;
}

inline id BinaryReader::readBoolean(uint8_t marker) {
    if (marker != kFalse && marker != kTrue) {
        return nullptr;
    }
    return NSNumber::numberWithBool(marker == kTrue);
}

// Integers of 1, 2 and 4 bytes are unsigned, of 8 bytes signed; 16-byte ones carry values
// that 64 bits hold, unsigned ones above the signed range with their high half zero.
inline id BinaryReader::readInteger(uint64_t at, uint8_t sizeLog2) const {
    uint64_t low = 0;
    if (sizeLog2 <= 3) {
        return objectNumber(at, uint64_t{1} << sizeLog2, low)
                   ? NSNumber::numberWithLongLong(static_cast<int64_t>(low))
                   : nullptr;
    }
    uint64_t high = 0;
    if (sizeLog2 != 4 || !objectNumber(at, 8, high) || !objectNumber(at + 8, 8, low)) {
        return nullptr;
    }
    if (high == 0) {
        return low >= kSignBit ? NSNumber::numberWithUnsignedLongLong(low)
                               : NSNumber::numberWithLongLong(static_cast<int64_t>(low));
    }
    if (high == std::numeric_limits<uint64_t>::max() && low >= kSignBit) {
        return NSNumber::numberWithLongLong(static_cast<int64_t>(low));
    }
    return nullptr;
}

inline bool BinaryReader::readDouble(uint64_t at, double& value) const {
    uint64_t bits = 0;
    if (!objectNumber(at, 8, bits)) {
        return false;
    }
    value = std::bit_cast<double>(bits);
    return true;
}

inline id BinaryReader::readReal(uint64_t at, uint8_t sizeLog2) const {
    uint64_t bits = 0;
    if (sizeLog2 == 2) {
        return objectNumber(at, 4, bits)
                   ? NSNumber::numberWithDouble(std::bit_cast<float>(static_cast<uint32_t>(bits)))
                   : nullptr;
    }
    double value = 0;
    return sizeLog2 == 3 && readDouble(at, value) ? NSNumber::numberWithDouble(value) : nullptr;
}

inline id BinaryReader::readDate(uint64_t at) const {
    double value = 0;
    return readDouble(at, value) ? NSDate::dateWithTimeIntervalSinceReferenceDate(value) : nullptr;
}

// The count in a marker's low four bits, or in the integer object after it; and where the
// contents start. The count must leave room for that many units of `unitSize` bytes, so
// that no count can make the reader allocate or loop beyond the input, and so that every
// unit can then be read without a check of its own.
inline bool BinaryReader::extent(uint64_t at, uint8_t low, uint64_t unitSize, Extent& found) const {
    found = {low, at};
    if (low == 0x0F) {
        uint64_t intMarker = 0;
        if (!objectNumber(at, 1, intMarker) || (intMarker & 0xF0) != kInteger ||
            (intMarker & 0x0F) > 3) {
            return false;
        }
        const uint64_t size = uint64_t{1} << (intMarker & 0x0F);
        if (!objectNumber(at + 1, size, found.count)) {
            return false;
        }
        found.start = at + 1 + size;
    }
    return found.start <= tableOffset_ && found.count <= (tableOffset_ - found.start) / unitSize;
}

inline std::string_view BinaryReader::contents(const Extent& extent, uint64_t unitSize) const {
    return bytes_.substr(extent.start, extent.count * unitSize);
}

inline id BinaryReader::readData(uint64_t at, uint8_t low) {
    Extent found{};
    if (!extent(at, low, 1, found) || !spend(found.count)) {
        return nullptr;
    }
    return std::make_shared<NSData>(std::string(contents(found, 1)));
}

inline bool BinaryReader::asciiText(uint64_t at, uint8_t low, std::string& text) {
    Extent found{};
    if (!extent(at, low, 1, found) || !spend(found.count)) {
        return false;
    }
    const std::string_view ascii = contents(found, 1);
    if (!isASCII(ascii)) {
        return false;
    }
    text.assign(ascii);
    return true;
}

// Text that is ASCII throughout, as keys and most strings are, is narrowed unit by unit;
// only the rest goes through the full conversion, which checks the surrogate pairs.
// Charged before it is converted, at the most UTF-8 can take: three bytes for a unit.
inline bool BinaryReader::utf16Text(uint64_t at, uint8_t low, std::string& text) {
    Extent found{};
    if (!extent(at, low, 2, found) || !spend(3 * found.count)) {
        return false;
    }
    const std::string_view bytes = contents(found, 2);
    const auto unit = [&](std::size_t i) {
        return static_cast<char16_t>((static_cast<unsigned char>(bytes[2 * i]) << 8) |
                                     static_cast<unsigned char>(bytes[2 * i + 1]));
    };
    text.assign(found.count, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (unit(i) >= 0x80) {
            std::u16string units(found.count, u'\0');
            for (std::size_t j = 0; j < units.size(); ++j) {
                units[j] = unit(j);
            }
            auto converted = platform::Unicode::utf8(units);
            if (!converted) {
                return false;
            }
            text = std::move(*converted);
            return true;
        }
        text[i] = static_cast<char>(unit(i));
    }
    return true;
}

// A string object's text, ASCII or UTF-16; false for any other kind of object.
inline bool BinaryReader::text(const Start& start, std::string& text) {
    const uint8_t low = start.marker & 0x0F;
    switch (start.marker & 0xF0) {
    case kASCIIString:
        return asciiText(start.at, low, text);
    case kUTF16String:
        return utf16Text(start.at, low, text);
    default:
        return false;
    }
}

inline id BinaryReader::readString(const Start& start) {
    std::string value;
    return text(start, value) ? NSString::stringWithString(std::move(value)) : nullptr;
}

// A dictionary's key must be a string object. Its text goes straight into the dictionary,
// without the string object that a value needs.
inline bool BinaryReader::readKey(uint64_t ref, std::string& key) {
    Start start{};
    return startOf(ref, start) && text(start, key);
}

// A container's reference, inside the extent that was checked to hold them all.
uint64_t BinaryReader::refAt(const Extent& extent, uint64_t index) const {
    return load(extent.start + index * refSize_, refSize_);
}

inline id BinaryReader::readArray(uint64_t at, uint8_t low, std::size_t depth) {
    Extent found{};
    if (!extent(at, low, refSize_, found)) {
        return nullptr;
    }
    std::vector<id> objects;
    objects.reserve(found.count);
    for (uint64_t i = 0; i < found.count; ++i) {
        id element = readObject(refAt(found, i), depth + 1);
        if (element == nullptr) {
            return nullptr;
        }
        objects.push_back(std::move(element));
    }
    return std::make_shared<NSArray>(std::move(objects));
}

// The keys' references, then the values' in the same order.
inline id BinaryReader::readDictionary(uint64_t at, uint8_t low, std::size_t depth) {
    Extent found{};
    if (!extent(at, low, 2 * refSize_, found)) {
        return nullptr;
    }
    NSDictionary::Storage entries;
    entries.reserve(found.count);
    for (uint64_t i = 0; i < found.count; ++i) {
        std::string key;
        if (!readKey(refAt(found, i), key)) {
            return nullptr;
        }
        id value = readObject(refAt(found, found.count + i), depth + 1);
        if (value == nullptr) {
            return nullptr;
        }
        entries.emplace_back(std::move(key), std::move(value));
    }
    // Writers store keys in order, so this is one pass of comparisons; a list out of
    // order is sorted once, and of a repeated key the value given last is kept.
    NSDictionary::sortEntries(entries);
    return std::make_shared<NSDictionary>(NSDictionary::sorted, std::move(entries));
}

id parseBinary(std::string_view bytes) {
    return BinaryReader(bytes).read();
}

} // namespace platform::PropertyList::detail
