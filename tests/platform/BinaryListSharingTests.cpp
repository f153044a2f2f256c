#include <Foundation/NSArray.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// A binary list as writers that keep one object for equal values make it: an array whose three
// references name one string.
std::string sharedStringList() {
    std::string list = "bplist00";
    list += std::string("\xA3\x01\x01\x01", 4); // object 0: an array of three references to 1
    list += "\x56shared";                       // object 1: a 6-character ASCII string
    list += std::string("\x08\x0C", 2);         // the offset table
    std::string trailer(32, '\0');
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // reference size
    trailer[15] = 2;  // objects
    trailer[31] = 19; // the offset table's offset; the top object is 0
    return list + trailer;
}

// The first reference builds a value of its own, before any other is seen; from the second on,
// one value is built and shared.
TEST(BinaryListSharingTest, AStringNamedByManyReferencesIsBuiltAtMostTwice) {
    const auto array = objc_cast<NSArray>(PropertyList::parse(sharedStringList()));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->objects().size(), 3u);
    for (const id& element : array->objects()) {
        const auto text = objc_cast<NSString>(element);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->UTF8String(), "shared");
    }
    EXPECT_EQ(array->objects()[1].get(), array->objects()[2].get());
}

} // namespace
