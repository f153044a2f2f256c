// The binary writer's bytes, exactly: readers of other platforms read these lists, and a file
// written again from the same values must come out the same.
#include "platform/PropertyListSamples.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::PropertyList::Format;

using samples::hex;

uint64_t bigEndian(std::string_view bytes) {
    uint64_t value = 0;
    for (const char c : bytes)
        value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

// The objects of a list the writer wrote, each as hex, in the order of the offset table, which
// is the order they were written in; "no list" when the writer wrote nothing.
std::string objects(std::string_view list) {
    if (list.empty())
        return "no list";
    const std::string_view trailer = list.substr(list.size() - 32);
    const uint64_t offsetSize = bigEndian(trailer.substr(6, 1));
    const uint64_t count = bigEndian(trailer.substr(8, 8));
    const uint64_t table = bigEndian(trailer.substr(24, 8));
    std::string out;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t start = bigEndian(list.substr(table + i * offsetSize, offsetSize));
        const uint64_t end = i + 1 < count
                                 ? bigEndian(list.substr(table + (i + 1) * offsetSize, offsetSize))
                                 : table;
        out += (i == 0 ? "" : " ") + hex(list.substr(start, end - start));
    }
    return out;
}

id number(int64_t value) {
    return NSNumber::numberWithLongLong(value);
}
id string(std::string text) {
    return NSString::stringWithString(std::move(text));
}
id array(std::vector<id> objects) {
    return std::make_shared<NSArray>(std::move(objects));
}
id dictionary(NSDictionary::Storage entries) {
    return std::make_shared<NSDictionary>(std::move(entries));
}

struct WrittenCase {
    const char* name;
    id value;
    std::string objects;
};

TEST(BinaryWriterTest, WritesEachObjectInTheFewestBytes) {
    constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();
    const auto yes = NSNumber::numberWithBool(true);
    const auto no = NSNumber::numberWithBool(false);
    const WrittenCase cases[] = {
        {"true", yes, "09"},
        {"false", no, "08"},
        // Integers below 8 bytes are read as unsigned: a negative one takes all 8.
        {"0", number(0), "1000"},
        {"255", number(255), "10ff"},
        {"256", number(256), "110100"},
        {"65536", number(65536), "1200010000"},
        {"2^32", number(int64_t{1} << 32), "130000000100000000"},
        {"-1", number(-1), "13ffffffffffffffff"},
        {"INT64_MIN", number(std::numeric_limits<int64_t>::min()), "138000000000000000"},
        {"a small unsigned", NSNumber::numberWithUnsignedLongLong(7), "1007"},
        // Past the signed range, 16 bytes with the high half zero.
        {"2^63 unsigned", NSNumber::numberWithUnsignedLongLong(uint64_t{1} << 63),
         "1400000000000000008000000000000000"},
        {"UINT64_MAX", NSNumber::numberWithUnsignedLongLong(kUInt64Max),
         "140000000000000000ffffffffffffffff"},
        // Reals and dates as the 8 bytes of their double, every bit kept.
        {"0.5", NSNumber::numberWithDouble(0.5), "233fe0000000000000"},
        {"-0.0", NSNumber::numberWithDouble(-0.0), "238000000000000000"},
        {"a single-precision real", NSNumber::numberWithFloat(0.1f), "233fb99999a0000000"},
        {"a date", NSDate::dateWithTimeIntervalSinceReferenceDate(-1), "33bff0000000000000"},
        // Counts of 15 and more follow the marker as an integer object.
        {"an empty string", string(""), "50"},
        {"ASCII", string("abc"), "53616263"},
        {"14 characters", string(std::string(14, 'a')), "5e" + hex(std::string(14, 'a'))},
        {"15 characters", string(std::string(15, 'a')), "5f100f" + hex(std::string(15, 'a'))},
        {"256 characters", string(std::string(256, 'a')), "5f110100" + hex(std::string(256, 'a'))},
        // Anything past ASCII as UTF-16, a character beyond the BMP as its surrogate pair.
        {"non-ASCII", string("\xC3\xA9"), "6100e9"},
        {"beyond the BMP", string("\xF0\x9F\x98\x80"), "62d83dde00"},
        {"empty data", std::make_shared<NSData>(""), "40"},
        {"data", std::make_shared<NSData>(std::string("\0\xFF", 2)), "4200ff"},
        {"16 bytes of data", std::make_shared<NSData>(std::string(16, '\x01')),
         "4f1010" + hex(std::string(16, '\x01'))},
        // Containers refer to objects written after them, each object once for each reference.
        {"an empty array", array({}), "a0"},
        {"an array", array({yes, no, yes}), "a3010203 09 08 09"},
        {"nested arrays", array({array({yes}), no}), "a20103 a102 09 08"},
        {"an empty dictionary", dictionary({}), "d0"},
        // The keys' references, then the values'; each key a string object before its value.
        {"a dictionary", dictionary({{"b", no}, {"a", yes}}), "d201030204 5161 09 5162 08"},
        // What no list can hold is left out, with its key.
        {"left out",
         dictionary({{"object", std::make_shared<NSObject>()},
                     {"\xFF", yes},
                     {"text", string("\xC3")},
                     {"kept", array({std::make_shared<NSObject>(), yes})}}),
         "d10102 546b657074 a103 09"},
        {"a root no list holds", std::make_shared<NSObject>(), "no list"},
        {"a root that is not UTF-8", string("\xC3"), "no list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(objects(platform::PropertyList::serialize(*c.value, Format::Binary)), c.objects);
    }
}

struct TrailerCase {
    const char* name;
    id value;
    std::string trailer;
};

// The offset table's entries and the references are as narrow as the list allows: one byte
// until an offset or an object's number passes 255.
TEST(BinaryWriterTest, TheTrailerNamesTheNarrowestSizes) {
    const std::vector<id> booleans(300, NSNumber::numberWithBool(true));
    const TrailerCase cases[] = {
        {"one object", NSNumber::numberWithBool(true),
         "000000000000"
         "01"
         "01"
         "0000000000000001"
         "0000000000000000"
         "0000000000000009"},
        {"300 objects", array(booleans),
         "000000000000"
         "02"
         "02"
         "000000000000012d"
         "0000000000000000"
         "0000000000000390"},
        {"past 255 bytes", array({string(std::string(300, 'a')), NSNumber::numberWithBool(true)}),
         "000000000000"
         "02"
         "01"
         "0000000000000003"
         "0000000000000000"
         "000000000000013c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string list = platform::PropertyList::serialize(*c.value, Format::Binary);
        ASSERT_GT(list.size(), 40u);
        EXPECT_EQ(list.substr(0, 8), "bplist00");
        EXPECT_EQ(hex(list.substr(list.size() - 32)), c.trailer);
    }
}

} // namespace
