// The binary reader: what other writers put in lists and it reads, and everything malformed it
// refuses, with the limits on what a small list may make it build.
#include "platform/PropertyListSamples.h"

#include <Foundation/PropertyListBinaryReader.h>
#include <Foundation/PropertyListCodec.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace samples;
using platform::PropertyList::detail::BinaryReader;
using platform::PropertyList::detail::kMaxDepth;

// Past what a signed 64-bit integer holds, so it can only come back right as an unsigned number.
constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();

// The result is null when the list is refused, which the tests below rely on to tell refusal from
// reading.
id read(const std::string& list) {
    return BinaryReader(list).read();
}

// Writes the highest byte first: 300 in 2 bytes is 01 2C. Size must be 1 to 8, as a shift by 64
// bits or more is undefined. Bits that do not fit are dropped in silence, so 300 in 1 byte would
// come out as 2C.
void appendBigEndian(std::string& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

std::string bigEndian64(uint64_t value) {
    std::string out;
    appendBigEndian(out, value, 8);
    return out;
}

// A binary list of hand-made objects, object 0 on top, with references of one byte.
std::string binaryList(const std::vector<std::string>& objects) {
    // The magic takes 8 bytes, so object 0 lies at offset 8.
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        // Taken before the object is appended, so that it names the object's first byte.
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    // The table lies behind every object, so an offset size that fits its own offset fits all the
    // others. Two bytes reach 65535; objects adding up to more than that would get truncated
    // offsets.
    const int offsetSize = table < 256 ? 1 : 2;
    for (const uint64_t offset : offsets) {
        appendBigEndian(out, offset, offsetSize);
    }
    // These six bytes and the two sizes after them fill the first 8 of the trailer's 32 bytes; the
    // three 8-byte numbers fill the rest.
    out.append(6, '\0');
    out.push_back(static_cast<char>(offsetSize));
    // References of one byte can name objects 0 to 255 and no others.
    out.push_back(1);
    out += bigEndian64(objects.size()) + bigEndian64(0) + bigEndian64(table);
    return out;
}

// The list with bytes overwritten at a distance from its end: the trailer's fields lie at 26
// (offset size), 25 (reference size), 24 (object count), 16 (top object) and 8 (table offset).
std::string patched(std::string list, std::size_t fromEnd, std::string_view replacement) {
    // The replacement must be as long as the field it covers, or the fields after it are
    // overwritten too. The list must hold at least fromEnd bytes, else the subtraction wraps and
    // replace throws. The list is taken by value, so one list can serve many cases.
    list.replace(list.size() - fromEnd, replacement.size(), replacement);
    return list;
}

// Each array holds a reference to the next and the last is empty: depth 3 gives A1 01, A1 02, A0,
// and depth 1 just A0. With one-byte references the depth must not pass 256. The tests use it on
// both sides of the limit, kMaxDepth being read and one more refused.
std::string chainOfArrays(std::size_t depth) {
    std::vector<std::string> objects;
    for (std::size_t i = 1; i < depth; ++i) {
        objects.push_back(bytes({0xA1, static_cast<unsigned>(i)}));
    }
    objects.push_back(bytes({0xA0}));
    return binaryList(objects);
}

// Fourteen references to the next array, twenty deep: a small file naming 14^20 values.
std::string exponentialSharing() {
    std::vector<std::string> objects;
    for (unsigned i = 1; i <= 20; ++i) {
        // 14 is the greatest count that fits in the marker itself, since a low half of F says that
        // a count follows. The 20 arrays of 15 bytes and the empty one make 301 bytes of objects,
        // with no cycle among them.
        objects.push_back(bytes({0xAE}) + std::string(14, static_cast<char>(i)));
    }
    objects.push_back(bytes({0xA0}));
    return binaryList(objects);
}

struct BinaryCase {
    const char* name;
    std::string list;
};

TEST(BinaryReaderTest, RefusesWhatIsMalformedAnywhere) {
    // This list is 42 bytes long: the magic, the object at offset 8, a table of one byte at 9 and
    // the trailer at 10. The table's only entry therefore lies 33 bytes from the end, which is
    // where the two offset cases patch it.
    const std::string one = binaryList({bytes({0x09})});
    // The bytes of INT64_MAX. Put after 13, the marker of an 8-byte integer, they make a count
    // that no file could back with bytes, so it has to be refused before anything is allocated for
    // it.
    const std::string huge = bytes({0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // Objects end where the offset table starts, not where the file ends. The string 55 'a' 'b'
    // 'c' starts its text at 9 and wants 5 bytes, while the table starts at 12; the two bytes it
    // would borrow, 08 and 00, are valid ASCII, so the bound alone refuses it. Of the 16-byte
    // integers, one has a high half of 1, which makes 2^64, and the other is -2^64; neither fits
    // 64 bits, signed or unsigned.
    const BinaryCase cases[] = {
        {"only a magic and a short trailer", "bplist00" + std::string(32, '\0')},
        {"no objects", patched(one, 24, bigEndian64(0))},
        {"top object past the count", patched(one, 16, bigEndian64(1))},
        {"count past the offset table", patched(one, 24, bigEndian64(2))},
        {"huge object count", patched(one, 24, bigEndian64(uint64_t{1} << 62))},
        {"offset size 0", patched(one, 26, bytes({0}))},
        {"offset size 9", patched(one, 26, bytes({9}))},
        {"reference size 0", patched(one, 25, bytes({0}))},
        {"offset table past the trailer", patched(one, 8, bigEndian64(1000))},
        {"offset table inside the magic", patched(one, 8, bigEndian64(4))},
        {"offset past the objects", patched(one, 33, bytes({9}))},
        {"offset into the magic", patched(one, 33, bytes({7}))},
        {"reference past the count", binaryList({bytes({0xA1, 0x05}), bytes({0x09})})},
        {"array containing itself", binaryList({bytes({0xA1, 0x00})})},
        {"arrays containing each other", binaryList({bytes({0xA1, 0x01}), bytes({0xA1, 0x00})})},
        {"dictionary containing itself",
         binaryList({bytes({0xD1, 0x01, 0x00}), bytes({0x51, 'k'})})},
        {"huge array count", binaryList({bytes({0xAF, 0x13}) + huge})},
        {"huge data count", binaryList({bytes({0x4F, 0x13}) + huge})},
        {"huge dictionary count", binaryList({bytes({0xDF, 0x12, 0xFF, 0xFF, 0xFF, 0xFF})})},
        {"string past the end", binaryList({bytes({0x55, 'a', 'b', 'c'})})},
        {"UTF-16 string past the end", binaryList({bytes({0x63, 0x00, 'a', 0x00, 'b'})})},
        {"count that is a real", binaryList({bytes({0x5F, 0x23}) + std::string(8, '\0')})},
        {"count of 16 bytes", binaryList({bytes({0x5F, 0x14}) + std::string(16, '\0')})},
        {"unpaired high surrogate", binaryList({bytes({0x61, 0xD8, 0x00})})},
        {"unpaired low surrogate", binaryList({bytes({0x61, 0xDC, 0x00})})},
        {"high surrogate before a letter", binaryList({bytes({0x62, 0xD8, 0x00, 0x00, 'a'})})},
        {"ASCII string with a high byte", binaryList({bytes({0x51, 0xE9})})},
        {"UTF-8 string marker", binaryList({bytes({0x71, 'a'})})},
        {"integer key", binaryList({bytes({0xD1, 0x01, 0x01}), bytes({0x10, 0x01})})},
        {"null", binaryList({bytes({0x00})})},
        {"fill", binaryList({bytes({0x0F})})},
        {"UID", binaryList({bytes({0x80, 0x01})})},
        {"set", binaryList({bytes({0xC1, 0x01}), bytes({0x09})})},
        {"unassigned marker 0x70", binaryList({bytes({0x70})})},
        {"unassigned marker 0x90", binaryList({bytes({0x90})})},
        {"unassigned marker 0xB0", binaryList({bytes({0xB0})})},
        {"unassigned marker 0xE0", binaryList({bytes({0xE0})})},
        {"unassigned marker 0xF0", binaryList({bytes({0xF0})})},
        {"boolean-like marker 0x01", binaryList({bytes({0x01})})},
        {"integer of 32 bytes", binaryList({bytes({0x15}) + std::string(32, '\0')})},
        {"16-byte integer past 64 bits",
         binaryList({bytes({0x14}) + std::string(7, '\0') + bytes({1}) + std::string(8, '\0')})},
        {"16-byte integer below INT64_MIN",
         binaryList({bytes({0x14}) + std::string(8, '\xFF') + std::string(8, '\0')})},
        {"integer cut short", binaryList({bytes({0x13, 0x00, 0x00})})},
        {"real of 2 bytes", binaryList({bytes({0x21, 0x00, 0x00})})},
        {"real of 16 bytes", binaryList({bytes({0x24}) + std::string(16, '\0')})},
        {"date of 4 bytes", binaryList({bytes({0x32, 0x00, 0x00, 0x00, 0x00})})},
        {"date cut short", binaryList({bytes({0x33, 0x00, 0x00, 0x00})})},
        {"nesting past the limit", chainOfArrays(kMaxDepth + 1)},
        {"shared arrays expanding exponentially", exponentialSharing()},
    };
    for (const auto& c : cases) {
        // Comparing the description rather than testing for null makes a failure show what was
        // built from the malformed list.
        EXPECT_EQ(describe(read(c.list)), "nothing\n") << c.name;
    }
}

// An array of references to one object: the size of what a read makes grows with every
// reference, while the file grows by one byte.
std::string sharedByReferences(const std::string& object, unsigned references) {
    // The count is written as a 2-byte integer object even when it is small: one reference gives
    // AF 11 00 01 01. Up to 65535 references fit.
    std::string array = bytes({0xAF, 0x11});
    appendBigEndian(array, references, 2);
    // Each reference is the byte 01, naming the object that follows the array.
    array.append(references, '\x01');
    return binaryList({array, object});
}

// The marker gives the kind in its high half: 40 for data, 50 for ASCII, 60 for UTF-16. The count
// is in units and not bytes, so 10,000 UTF-16 units give 6F 11 27 10 and then 20,000 bytes.
std::string textObject(unsigned marker, std::size_t units, std::size_t unitSize) {
    std::string object = bytes({marker | 0x0F, 0x11});
    appendBigEndian(object, units, 2);
    // The filler is the letter A in ASCII, and as a pair of bytes the unit 4141, which is no
    // surrogate, so the object is well formed in each kind.
    return object + std::string(units * unitSize, '\x41');
}

struct SharingCase {
    const char* name;
    std::string list;
    // Whether the reader must return a value or refuse the list.
    bool read;
};

// A read may make a few times the input's size in objects, text and data, shared references
// counted each time: enough for every list without sharing, and far too little for a small
// file whose references all name one big object.
TEST(BinaryReaderTest, RefusesSharingBeyondAFewTimesTheInputsSize) {
    const std::string string20K = textObject(0x50, 20000, 1);
    // The cases hold the limit from both sides. Named 3 times, the string makes 60,000 characters
    // from a file of about 20,000 bytes, and is read; named 5 times it makes 100,000, and is
    // refused. The boolean's 1000 references take up 1000 bytes of the file themselves, so what
    // they make stays in proportion.
    const SharingCase cases[] = {
        {"a 20 KB string named 1000 times", sharedByReferences(string20K, 1000), false},
        {"20 KB of data named 1000 times", sharedByReferences(textObject(0x40, 20000, 1), 1000),
         false},
        {"a 10,000-unit UTF-16 string named 100 times",
         sharedByReferences(textObject(0x60, 10000, 2), 100), false},
        {"a 20 KB string named 5 times", sharedByReferences(string20K, 5), false},
        {"a 20 KB string named 3 times", sharedByReferences(string20K, 3), true},
        {"a 20 KB string named once", sharedByReferences(string20K, 1), true},
        {"a 10,000-unit UTF-16 string named once",
         sharedByReferences(textObject(0x60, 10000, 2), 1), true},
        {"a boolean named 1000 times", sharedByReferences(bytes({0x09}), 1000), true},
    };
    for (const auto& c : cases) {
        // Only whether a value came back is compared, not what it holds.
        EXPECT_EQ(read(c.list) != nullptr, c.read) << c.name;
    }
}

struct AcceptedBinaryCase {
    const char* name;
    std::string list;
    id expected;
};

// What other writers put in lists, though ours writes it otherwise.
TEST(BinaryReaderTest, ReadsFormsOfOtherWriters) {
    // A 16-byte integer is read when its value fits 64 bits: a high half of zeros leaves the low
    // half unsigned, and all ones make -1. The pair D83D DE00 joins to U+1F600, four bytes in
    // UTF-8. In the last case the keys run b, a, b with values 1, 2, 3, so b must end as 3
    // although another key stands between the two; a reader that sorts keys has to keep equal ones
    // in their given order.
    const AcceptedBinaryCase cases[] = {
        {"4-byte real", binaryList({bytes({0x22, 0x3F, 0x00, 0x00, 0x00})}), real(0.5)},
        {"1-byte integers are unsigned", binaryList({bytes({0x10, 0xFF})}), integer(255)},
        {"16-byte negative integer", binaryList({bytes({0x14}) + std::string(16, '\xFF')}),
         integer(-1)},
        {"16-byte small integer", binaryList({bytes({0x14}) + std::string(15, '\0') + bytes({5})}),
         integer(5)},
        {"16-byte unsigned integer",
         binaryList({bytes({0x14}) + std::string(8, '\0') + std::string(8, '\xFF')}),
         unsignedInteger(kUInt64Max)},
        {"count in an integer object", binaryList({bytes({0x5F, 0x10, 0x03, 'a', 'b', 'c'})}),
         string("abc")},
        {"surrogate pair", binaryList({bytes({0x62, 0xD8, 0x3D, 0xDE, 0x00})}),
         string("\xF0\x9F\x98\x80")},
        {"one object referred to thrice", binaryList({bytes({0xA3, 1, 1, 1}), bytes({0xA0})}),
         array({array({}), array({}), array({})})},
        {"nesting at the limit", chainOfArrays(kMaxDepth), nestedArrays(kMaxDepth)},
        {"keys out of order",
         binaryList({bytes({0xD2, 0x01, 0x02, 0x03, 0x04}), bytes({0x51, 'b'}), bytes({0x51, 'a'}),
                     bytes({0x09}), bytes({0x08})}),
         dictionary({{"a", boolean(false)}, {"b", boolean(true)}})},
        // Of a key given twice the value given last is kept, as the platform's reader keeps it.
        {"key given twice",
         binaryList({bytes({0xD2, 0x01, 0x01, 0x02, 0x03}), bytes({0x51, 'k'}), bytes({0x08}),
                     bytes({0x09})}),
         dictionary({{"k", boolean(true)}})},
        {"key given twice, out of order",
         binaryList({bytes({0xD3, 0x01, 0x02, 0x01, 0x03, 0x04, 0x05}), bytes({0x51, 'b'}),
                     bytes({0x51, 'a'}), bytes({0x10, 1}), bytes({0x10, 2}), bytes({0x10, 3})}),
         dictionary({{"a", integer(2)}, {"b", integer(3)}})},
    };
    for (const auto& c : cases) {
        // The ids are pointers to separately built objects, so they are compared by their
        // descriptions.
        EXPECT_EQ(describe(read(c.list)), describe(c.expected)) << c.name;
    }
}

} // namespace
