// The XML list's element reader: which element may stand where, the values it builds, and the
// reason it passes on when the scanner refused the list.
#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <Foundation/PropertyListCodec.h>
#include <Foundation/PropertyListXMLElementReader.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using platform::PropertyList::detail::kMaxDepth;
using platform::PropertyList::detail::XMLElementReader;
using platform::PropertyList::detail::XMLRefusal;

// Two values the same to the bit and of the same kinds: the binary writer keeps both.
std::string bits(const id& value) {
    // A null value has no binary form to compare, so it gets a word of its own, and a refused
    // document fails the comparison instead of being dereferenced. The binary form also tells
    // kinds apart: a Boolean true and the integer 1 are written differently, so one read as the
    // other would show.
    return value ? platform::PropertyList::serialize(*value, platform::PropertyList::Format::Binary)
                 : "nothing";
}

id yes() {
    return NSNumber::numberWithBool(true);
}
id no() {
    return NSNumber::numberWithBool(false);
}
id array(std::vector<id> objects) {
    return std::make_shared<NSArray>(std::move(objects));
}
id dictionary(NSDictionary::Storage entries) {
    return std::make_shared<NSDictionary>(std::move(entries));
}

// Each turn wraps what is there in one more array: a depth of 2 gives
// <plist><array><array></array></array></plist>. A depth of 0 would leave <plist> without a value,
// which is refused.
std::string nested(std::size_t depth) {
    std::string arrays;
    for (std::size_t i = 0; i < depth; ++i)
        arrays = "<array>" + arrays + "</array>";
    return "<plist>" + arrays + "</plist>";
}

// The value of the document that nested() writes for the same depth. The innermost array is
// already there before the loop, which is why it counts from 1: a depth of 2 is an array holding
// one empty array.
id nestedArrays(std::size_t depth) {
    id value = array({});
    for (std::size_t i = 1; i < depth; ++i)
        value = array({value});
    return value;
}

struct ReadCase {
    std::string document;
    id expected;
};

TEST(XMLElementReaderTest, BuildsTheValueOfEachElementWhereItMayStand) {
    // An element closed in its own tag and one closed at once by an end tag must give the same
    // value, as with <dict/> and <dict></dict>. An empty <key/> is a key without characters, not a
    // missing key. The last case nests exactly kMaxDepth arrays, the deepest that is still read;
    // the table of refusals holds the one with a level more.
    const ReadCase cases[] = {
        {"<plist><true/></plist>", yes()},
        {"<plist version=\"1.0\"><false></false></plist>", no()},
        {"<plist><dict/></plist>", dictionary({})},
        {"<plist><dict></dict></plist>", dictionary({})},
        {"<plist><array><array/><dict/><string/></array></plist>",
         array({array({}), dictionary({}), NSString::stringWithString("")})},
        {"<plist><dict><key/><integer>1</integer></dict></plist>",
         dictionary({{"", NSNumber::numberWithLongLong(1)}})},
        {"<plist><dict><key>a&amp;b</key><string>c</string></dict></plist>",
         dictionary({{"a&b", NSString::stringWithString("c")}})},
        {"<plist><dict><key>a</key><array><dict><key>b</key><true/></dict></array></dict>"
         "</plist>",
         dictionary({{"a", array({dictionary({{"b", yes()}})})}})},
        // Keys out of order are sorted; of a key given twice the value given last is kept.
        {"<plist><dict><key>b</key><true/><key>a</key><false/></dict></plist>",
         dictionary({{"a", no()}, {"b", yes()}})},
        {"<plist><dict><key>a</key><true/><key>a</key><false/></dict></plist>",
         dictionary({{"a", no()}})},
        {"<plist><dict><key>b</key><true/><key>a</key><true/><key>b</key><false/></dict></plist>",
         dictionary({{"a", yes()}, {"b", no()}})},
        {nested(kMaxDepth), nestedArrays(kMaxDepth)},
    };
    for (const auto& c : cases) {
        const auto reading = XMLElementReader(c.document).read();
        EXPECT_EQ(reading.refusal, XMLRefusal::None) << c.document;
        EXPECT_EQ(bits(reading.value), bits(c.expected)) << c.document;
    }
}

struct RefusedCase {
    std::string document;
    XMLRefusal refusal;
};

TEST(XMLElementReaderTest, RefusesElementsOutOfPlaceAndPassesOnTheScannersReason) {
    constexpr auto kMalformed = XMLRefusal::Malformed;
    // A dictionary must run key, value, key, value, so a value first, a key last and two keys in a
    // row are all refused. The last three cases are refused by the scanner for reasons other than
    // Malformed, and those must come through unchanged. The length 23 counts the 22 characters of
    // the document and the NUL behind them; without it the string would end before the NUL and be
    // a valid list.
    const RefusedCase cases[] = {
        {"<dict><key>a</key><true/></dict>", kMalformed},
        {"<true/>", kMalformed},
        {"<plist/>", kMalformed},
        {"<plist></plist>", kMalformed},
        {"<plist><true/><true/></plist>", kMalformed},
        {"<plist><key>a</key></plist>", kMalformed},
        {"<plist><plist><true/></plist></plist>", kMalformed},
        {"<plist><array><key>a</key></array></plist>", kMalformed},
        {"<plist><dict><true/></dict></plist>", kMalformed},
        {"<plist><dict><key>a</key></dict></plist>", kMalformed},
        {"<plist><dict><key>a</key><key>b</key><true/></dict></plist>", kMalformed},
        {"<plist><array></dict></plist>", kMalformed},
        {"<plist><array><true/></plist>", kMalformed},
        {nested(kMaxDepth + 1), kMalformed},
        // A text element whose text is no value of its kind.
        {"<plist><integer>x</integer></plist>", kMalformed},
        {"<plist><true>x</true></plist>", kMalformed},
        {"<plist><date>yesterday</date></plist>", kMalformed},
        {"<plist><data>!</data></plist>", kMalformed},
        {"<plist><dict><key>a</key><real>1,5</real></dict></plist>", kMalformed},
        {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?><plist><true/></plist>", XMLRefusal::Encoding},
        {"<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><true/></plist>", XMLRefusal::Declarations},
        {std::string("<plist><true/></plist>\0", 23), XMLRefusal::AfterDocument},
    };
    for (const auto& c : cases) {
        const auto reading = XMLElementReader(c.document).read();
        // No part of a list is handed out on a refusal, even when the fault comes after a whole
        // value, as in <plist><true/><true/></plist>.
        EXPECT_EQ(reading.value, nullptr) << c.document;
        EXPECT_EQ(reading.refusal, c.refusal) << c.document;
    }
}

} // namespace
