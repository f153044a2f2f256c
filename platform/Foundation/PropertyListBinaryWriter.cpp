/*
 * Writes an object tree as a binary list in two passes over shared state. The first walks the tree
 * from the root and gives each value it can hold, and each dictionary key, a number: its index in
 * entries_. The second encodes the entries in that order and notes where each starts, then appends
 * the offset table and the trailer. Numbering comes first because the width of a reference depends
 * on the final number of entries. Entries point into the tree instead of copying it, so the tree
 * must stay unchanged until the write ends.
 */
#include <Foundation/PropertyListBinaryWriter.h>

#include <Foundation/NSString.h>
#include <Foundation/PropertyListBinaryFormat.h>
#include <Foundation/PropertyListVisitor.h>
#include <Foundation/Unicode.h>

#include <bit>

namespace platform::PropertyList::detail {
namespace {

// The smallest of 1, 2, 4 and 8 bytes that holds the value, the sizes every reader knows.
uint64_t bytesFor(uint64_t value) {
    if (value <= 0xFF) {
        return 1;
    }
    if (value <= 0xFFFF) {
        return 2;
    }
    return value <= 0xFFFFFFFF ? 4 : 8;
}

// The exponent that a marker stores for a size, which must be a power of two: 4 gives 2.
uint8_t log2Of(uint64_t size) {
    return static_cast<uint8_t>(std::countr_zero(size));
}

// Big-endian, highest byte first: 0x012C in 2 bytes is 01 2C. Bytes of the value above `size` are
// dropped, so the caller picks a size that holds it.
void appendNumber(std::string& out, uint64_t value, uint64_t size) {
    for (uint64_t i = size; i > 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * (i - 1))) & 0xFF));
    }
}

// 15 in the low bits announces a separate count, so a count of exactly 15 already takes the long
// form: 15 bytes of data start 4F 10 0F, and 300 start 4F 11 01 2C.
void appendMarker(std::string& out, uint8_t kind, uint64_t count) {
    if (count < 0x0F) {
        out.push_back(static_cast<char>(kind | count));
        return;
    }
    out.push_back(static_cast<char>(kind | 0x0F));
    const uint64_t size = bytesFor(count);
    out.push_back(static_cast<char>(kInteger | log2Of(size)));
    appendNumber(out, count, size);
}

void encodeString(std::string& out, const std::string& text) {
    if (isASCII(text)) {
        appendMarker(out, kASCIIString, text.size());
        out += text;
        return;
    }
    // The result is dereferenced unchecked: admits() and addEntries() let only text that converts
    // get an entry.
    const std::u16string units = platform::Unicode::utf16(*platform::Unicode::codePoints(text));
    // The count is of UTF-16 units, not bytes, so a character outside the 16-bit range counts as
    // two.
    appendMarker(out, kUTF16String, units.size());
    for (const char16_t unit : units) {
        appendNumber(out, unit, 2);
    }
}

// One object's bytes: its marker, then its value or its references.
struct ObjectEncoder {
    std::string& out;
    const std::vector<uint64_t>& refs;
    uint64_t refSize;

    void boolean(bool value) { out.push_back(static_cast<char>(value ? kTrue : kFalse)); }
    // Sizes below 8 bytes are read as unsigned, so a negative value takes all 8.
    void integer(int64_t value) {
        const auto bits = static_cast<uint64_t>(value);
        const uint64_t size = value < 0 ? 8 : bytesFor(bits);
        out.push_back(static_cast<char>(kInteger | log2Of(size)));
        appendNumber(out, bits, size);
    }
    // Values past the signed 64-bit range take 16 bytes, their high half zero.
    void unsignedInteger(uint64_t value) {
        if (value < kSignBit) {
            integer(static_cast<int64_t>(value));
            return;
        }
        out.push_back(static_cast<char>(kInteger | 4));
        appendNumber(out, 0, 8);
        appendNumber(out, value, 8);
    }
    void real(double value) {
        out.push_back(static_cast<char>(kReal | 3));
        appendNumber(out, std::bit_cast<uint64_t>(value), 8);
    }
    void date(double seconds) {
        out.push_back(static_cast<char>(kDate));
        appendNumber(out, std::bit_cast<uint64_t>(seconds), 8);
    }
    void data(const std::string& bytes) {
        appendMarker(out, kData, bytes.size());
        out += bytes;
    }
    void string(const std::string& text) { encodeString(out, text); }
    void array(const NSArray&) { references(kArray, refs.size()); }
    // `refs` holds a key and a value for each entry, so three entries make six references and a
    // count of 3.
    void dictionary(const NSDictionary&) { references(kDictionary, refs.size() / 2); }
    void other(const NSObject&) {}

    void references(uint8_t kind, uint64_t count) {
        appendMarker(out, kind, count);
        for (const uint64_t ref : refs) {
            appendNumber(out, ref, refSize);
        }
    }
};

} // namespace

std::string BinaryWriter::write(const NSObject& root) {
    if (!admits(root)) {
        return {};
    }
    add(root);
    // The highest reference is one less than the number of entries, so 256 entries still fit
    // one-byte references and 257 need two.
    refSize_ = bytesFor(entries_.size() - 1);
    std::string out(kBinaryMagic);
    std::vector<uint64_t> offsets;
    offsets.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        offsets.push_back(out.size());
        encode(out, entry);
    }
    appendTable(out, offsets);
    return out;
}

// For a container the answer depends on path_, which changes as the walk goes down and up, so it
// has to be asked at the point where the object would be added.
bool BinaryWriter::admits(const NSObject& object) const {
    switch (valueKind(object)) {
    case ValueKind::String:
        return platform::Unicode::codePoints(static_cast<const NSString&>(object).UTF8String())
            .has_value();
    case ValueKind::Array:
    case ValueKind::Dictionary:
        return path_.admits(object);
    case ValueKind::Other:
        return false;
    default:
        return true;
    }
}

// The number is taken before any child is added, so the root is always 0. An object met twice gets
// two entries.
uint64_t BinaryWriter::add(const NSObject& object) {
    const uint64_t index = entries_.size();
    entries_.push_back({&object, nullptr, {}});
    const auto kind = valueKind(object);
    if (kind == ValueKind::Array || kind == ValueKind::Dictionary) {
        path_.enter(object);
        auto refs = kind == ValueKind::Array ? addElements(static_cast<const NSArray&>(object))
                                             : addEntries(static_cast<const NSDictionary&>(object));
        path_.leave();
        // Adding the children grew entries_, which may have moved its elements, so the entry is
        // found again by index.
        entries_[index].refs = std::move(refs);
    }
    return index;
}

// Elements that cannot be held are skipped and the later ones move up, with their order kept.
std::vector<uint64_t> BinaryWriter::addElements(const NSArray& array) {
    std::vector<uint64_t> refs;
    for (const id& element : array.objects()) {
        if (element != nullptr && admits(*element)) {
            refs.push_back(add(*element));
        }
    }
    return refs;
}

// A key and its value are dropped together, so both halves stay the same length. For a root with
// two numbers, the keys get 1 and 3 and the values 2 and 4, and the result is 1, 3, 2, 4.
std::vector<uint64_t> BinaryWriter::addEntries(const NSDictionary& dictionary) {
    std::vector<uint64_t> keys;
    std::vector<uint64_t> values;
    for (const auto& [key, value] : dictionary.entries()) {
        if (value == nullptr || !admits(*value) || !platform::Unicode::codePoints(key)) {
            continue;
        }
        keys.push_back(entries_.size());
        entries_.push_back({nullptr, &key, {}});
        values.push_back(add(*value));
    }
    keys.insert(keys.end(), values.begin(), values.end());
    return keys;
}

void BinaryWriter::encode(std::string& out, const Entry& entry) const {
    if (entry.key != nullptr) {
        encodeString(out, *entry.key);
        return;
    }
    visit(*entry.object, ObjectEncoder{out, entry.refs, refSize_});
}

void BinaryWriter::appendTable(std::string& out, const std::vector<uint64_t>& offsets) const {
    const uint64_t tableOffset = out.size();
    // Offsets only grow, so the last one decides the width for all; the root's entry ensures there
    // is one.
    const uint64_t offsetSize = bytesFor(offsets.back());
    for (const uint64_t offset : offsets) {
        appendNumber(out, offset, offsetSize);
    }
    out.append(6, '\0');
    appendNumber(out, offsetSize, 1);
    appendNumber(out, refSize_, 1);
    appendNumber(out, offsets.size(), 8);
    // The top object's number, 0 because write() adds the root first.
    appendNumber(out, 0, 8);
    appendNumber(out, tableOffset, 8);
}

std::string serializeBinary(const NSObject& root) {
    return BinaryWriter().write(root);
}

} // namespace platform::PropertyList::detail
