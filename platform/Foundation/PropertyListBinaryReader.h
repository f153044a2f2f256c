#pragma once

#include <Foundation/NSObject.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::PropertyList::detail {

// Reads one binary list, strictly: every number, offset, count and reference is checked against
// the input before it is used, containers nest at most to the depth limit and never contain
// themselves, and what shared references may make is bounded by a budget of a few times the
// input's size. A null, a UID, a set or any marker a list does not hold fails the list.
class BinaryReader {
  public:
    explicit BinaryReader(std::string_view bytes) : bytes_(bytes) {}

    // The top object; nothing when the list is malformed anywhere.
    id read();

  private:
    // Where an object starts: its marker and the byte after it.
    struct Start {
        uint8_t marker;
        uint64_t at;
    };
    // The count in a marker's low four bits, or in the integer object after it; and where the
    // contents start.
    struct Extent {
        uint64_t count;
        uint64_t start;
    };
    // A string or data object built at its second reference, and what building it spent.
    struct Built {
        id value;
        uint64_t cost = 0;
    };

    bool spend(uint64_t bytes);
    uint64_t load(uint64_t at, uint64_t size) const;
    bool objectNumber(uint64_t at, uint64_t size, uint64_t& value) const;
    bool readTrailer();
    bool startOf(uint64_t ref, Start& start);
    id readObject(uint64_t ref, std::size_t depth);
    template <typename Read> id readContainer(uint64_t ref, std::size_t depth, Read read);
    template <typename Read> id readShared(uint64_t ref, Read read);
    static id readBoolean(uint8_t marker);
    id readInteger(uint64_t at, uint8_t sizeLog2) const;
    bool readDouble(uint64_t at, double& value) const;
    id readReal(uint64_t at, uint8_t sizeLog2) const;
    id readDate(uint64_t at) const;
    bool extent(uint64_t at, uint8_t low, uint64_t unitSize, Extent& found) const;
    std::string_view contents(const Extent& extent, uint64_t unitSize) const;
    id readData(uint64_t at, uint8_t low);
    bool asciiText(uint64_t at, uint8_t low, std::string& text);
    bool utf16Text(uint64_t at, uint8_t low, std::string& text);
    bool text(const Start& start, std::string& text);
    id readString(const Start& start);
    bool readKey(uint64_t ref, std::string& key);
    uint64_t refAt(const Extent& extent, uint64_t index) const;
    id readArray(uint64_t at, uint8_t low, std::size_t depth);
    id readDictionary(uint64_t at, uint8_t low, std::size_t depth);

    // What a read may produce, per byte of input: one for every object, keys included, and
    // one for every byte of a string's text or of data.
    static constexpr uint64_t kBudgetPerByte = 4;
    // Per object: on the path from the top object, and named by a reference already.
    static constexpr uint8_t kOnPath = 1;
    static constexpr uint8_t kSeen = 2;

    std::string_view bytes_;
    uint64_t offsetSize_ = 0;
    uint64_t refSize_ = 0;
    uint64_t count_ = 0;
    uint64_t top_ = 0;
    uint64_t tableOffset_ = 0;
    std::vector<uint8_t> marks_;
    std::vector<Built> built_;
    uint64_t budget_ = 0;
};

} // namespace platform::PropertyList::detail
