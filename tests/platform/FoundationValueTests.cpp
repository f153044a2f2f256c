/*
 * Checks how the Foundation value classes convert, compare and store, with expected results
 * written out as literals. Most tests walk a table of rows: the row's object is built as the table
 * is initialised, the loop puts a trace label on it, and each view or comparison is checked
 * against the row's columns. Number and string tables hold conversion results, while equality
 * tables hold pairs that are compared from both sides. The dictionary tests instead run a sequence
 * of edits, so the order of their statements matters. The tests share only constants and row
 * types, so they can run in any order.
 */
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();
// NaN differs from itself under ==, which EXPECT_EQ uses, so it serves here only as an input and
// cannot stand in a column of expected doubles.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// Rows are filled by position, so a new or moved field means changing each row of the table. The
// four views are listed separately because none can be worked out from another: 2^32 is true as a
// bool but 0 as an int.
struct NumberCase {
    Ref<NSNumber> number;
    bool boolValue;
    int32_t intValue;
    int64_t longLongValue;
    uint64_t unsignedLongLongValue;
};

// Integers keep their low bits when narrowed: 2^32 + 2 gives an intValue of 2, and the largest
// unsigned value gives -1. Reals are cut toward zero, so -3.9 gives -3, and its unsigned view is
// that -3 wrapped to 2^64 - 3. The bool view asks whether the number itself is nonzero, not its
// integer part: 0.25 is true while its integer views are 0. NaN is true as well, and -0.0 is
// false.
TEST(NSNumberTest, ConvertsAsFoundationDoes) {
    const NumberCase cases[] = {
        {NSNumber::numberWithLongLong(2 + (int64_t{1} << 32)), true, 2, 2 + (int64_t{1} << 32),
         2 + (uint64_t{1} << 32)},
        {NSNumber::numberWithLongLong(int64_t{1} << 32), true, 0, int64_t{1} << 32,
         uint64_t{1} << 32},
        {NSNumber::numberWithLongLong(-1), true, -1, -1, kUInt64Max},
        {NSNumber::numberWithLongLong(kInt64Min), true, 0, kInt64Min, uint64_t{1} << 63},
        {NSNumber::numberWithUnsignedLongLong(kUInt64Max), true, -1, -1, kUInt64Max},
        {NSNumber::numberWithBool(true), true, 1, 1, 1},
        {NSNumber::numberWithBool(false), false, 0, 0, 0},
        {NSNumber::numberWithDouble(3.9), true, 3, 3, 3},
        {NSNumber::numberWithDouble(-3.9), true, -3, -3, static_cast<uint64_t>(-3)},
        {NSNumber::numberWithDouble(0.25), true, 0, 0, 0},
        {NSNumber::numberWithDouble(-0.0), false, 0, 0, 0},
        {NSNumber::numberWithDouble(kNaN), true, 0, 0, 0},
        // Out of range saturates to the 64-bit ends first; intValue keeps their low 32 bits.
        {NSNumber::numberWithDouble(1e300), true, -1, kInt64Max, kUInt64Max},
        {NSNumber::numberWithDouble(-1e300), true, 0, kInt64Min, uint64_t{1} << 63},
        {NSNumber::numberWithDouble(kInfinity), true, -1, kInt64Max, kUInt64Max},
        {NSNumber::numberWithDouble(1.8446744073709552e19), true, -1, kInt64Max, kUInt64Max},
        {NSNumber::numberWithDouble(4294967298.0), true, 2, 4294967298, 4294967298},
    };
    for (const auto& c : cases) {
        // The double is only a label for a failing row. Rows can share one, as the largest
        // unsigned integer and the real 2^64 do.
        SCOPED_TRACE(c.number->doubleValue());
        EXPECT_EQ(c.number->boolValue(), c.boolValue);
        EXPECT_EQ(c.number->intValue(), c.intValue);
        EXPECT_EQ(c.number->longLongValue(), c.longLongValue);
        EXPECT_EQ(c.number->unsignedLongLongValue(), c.unsignedLongLongValue);
    }
}

// The largest unsigned value, 2^64 - 1, has no exact double and rounds up to 2^64, which is the
// literal expected here. A double beyond the range of float narrows to infinity and does not stop
// at the largest float.
TEST(NSNumberTest, RealViewsOfIntegersAndHugeValues) {
    EXPECT_EQ(NSNumber::numberWithUnsignedLongLong(kUInt64Max)->doubleValue(),
              1.8446744073709552e19);
    EXPECT_EQ(NSNumber::numberWithLongLong(-7)->doubleValue(), -7.0);
    EXPECT_EQ(NSNumber::numberWithBool(true)->floatValue(), 1.0f);
    EXPECT_EQ(NSNumber::numberWithDouble(1e300)->floatValue(),
              std::numeric_limits<float>::infinity());
    EXPECT_EQ(NSNumber::numberWithDouble(0.1)->floatValue(), 0.1f);
}

// Both sides are held as the base class so that one row can pair objects of different classes,
// such as a number and a string.
struct EqualityCase {
    Ref<NSObject> a;
    Ref<NSObject> b;
    bool equal;
};

// Comparison has to be exact, not made through a conversion to double: 2^53 + 1 would round to
// 2^53 and wrongly match the real 9007199254740992. Equal bits are not enough either, since -1 and
// the largest unsigned value share theirs yet differ. Infinity is unequal to the largest int64
// although its longLongValue saturates there. NaN equals NaN here, unlike under ==.
TEST(NSNumberTest, ComparesByValueAcrossKinds) {
    const auto integer = NSNumber::numberWithLongLong;
    const auto real = NSNumber::numberWithDouble;
    const EqualityCase cases[] = {
        {integer(1), real(1.0), true},
        {integer(1), NSNumber::numberWithBool(true), true},
        {real(0.0), NSNumber::numberWithBool(false), true},
        {real(-0.0), integer(0), true},
        {integer(1), real(1.5), false},
        {integer(-1), NSNumber::numberWithUnsignedLongLong(kUInt64Max), false},
        {integer(kInt64Min), NSNumber::numberWithUnsignedLongLong(uint64_t{1} << 63), false},
        {NSNumber::numberWithUnsignedLongLong(7), integer(7), true},
        {integer((int64_t{1} << 53) + 1), real(9007199254740992.0), false},
        {integer(kInt64Min), real(-9223372036854775808.0), true},
        {NSNumber::numberWithUnsignedLongLong(kUInt64Max), real(1.8446744073709552e19), false},
        {real(kNaN), real(kNaN), true},
        {real(kNaN), integer(0), false},
        {real(kInfinity), integer(kInt64Max), false},
        {integer(1), NSString::stringWithString("1"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a->doubleValue());
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
        // Each pair is asked the other way round too, since the two sides may be of different
        // kinds and must still agree.
        EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
    }
}

// The double is compared exactly, so each literal must be the very value that the text parses to.
struct StringCase {
    const char* text;
    bool boolValue;
    int32_t intValue;
    int64_t longLongValue;
    double doubleValue;
};

// Each view reads the text for itself. The bool view passes over blanks, a sign and zeros, then
// wants a letter such as Y or T or a nonzero digit: "+y" is true, "-000" and "0.5" are false.
// Integers stop at the first character that is no digit, so "-1.5e3x" is -1 as an integer but
// -1500 as a double. Too large a number saturates at the ends of the type asked for: "99999999999"
// gives the largest int32, where an NSNumber would keep the low bits. Hex, "inf" and "nan" read as
// 0.
TEST(NSStringTest, ConvertsLeadingNumbersAsFoundationDoes) {
    const StringCase cases[] = {
        {"YES", true, 0, 0, 0.0},
        {"yes", true, 0, 0, 0.0},
        {"true", true, 0, 0, 0.0},
        {"T", true, 0, 0, 0.0},
        {"  +0001", true, 1, 1, 1.0},
        {"\t\n-0009", true, -9, -9, -9.0},
        {"+y", true, 0, 0, 0.0},
        {"no", false, 0, 0, 0.0},
        {"NO", false, 0, 0, 0.0},
        {"false", false, 0, 0, 0.0},
        {"", false, 0, 0, 0.0},
        {"   ", false, 0, 0, 0.0},
        {"0", false, 0, 0, 0.0},
        {"-000", false, 0, 0, 0.0},
        {"0x1F", false, 0, 0, 0.0},
        {"0.5", false, 0, 0, 0.5},
        {"42 apples", true, 42, 42, 42.0},
        {"  -17abc", true, -17, -17, -17.0},
        {"- 5", false, 0, 0, 0.0},
        {"99999999999", true, kInt32Max, 99999999999, 99999999999.0},
        {"-99999999999", true, kInt32Min, -99999999999, -99999999999.0},
        {"9223372036854775807", true, kInt32Max, kInt64Max, 9223372036854775807.0},
        {"9223372036854775808", true, kInt32Max, kInt64Max, 9223372036854775808.0},
        {"-9223372036854775808", true, kInt32Min, kInt64Min, -9223372036854775808.0},
        {"123456789012345678901234567890", true, kInt32Max, kInt64Max,
         123456789012345678901234567890.0},
        {"-1.5e3x", true, -1, -1, -1500.0},
        {".5", false, 0, 0, 0.5},
        {"5.", true, 5, 5, 5.0},
        {"1e", true, 1, 1, 1.0},
        {"1e+", true, 1, 1, 1.0},
        {"1,5", true, 1, 1, 1.0},
        {"1e999", true, 1, 1, kInfinity},
        {"-1e999", true, -1, -1, -kInfinity},
        {"1e-999", true, 1, 1, 0.0},
        {"inf", false, 0, 0, 0.0},
        {"nan", false, 0, 0, 0.0},
        {".", false, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto string = NSString::stringWithString(c.text);
        EXPECT_EQ(string->boolValue(), c.boolValue);
        EXPECT_EQ(string->intValue(), c.intValue);
        EXPECT_EQ(string->longLongValue(), c.longLongValue);
        EXPECT_EQ(string->doubleValue(), c.doubleValue);
    }
}

// The narrowing follows the same rule as for numbers, so "1e300", which fits a double, becomes
// infinity as a float.
TEST(NSStringTest, FloatValueIsTheLeadingRealNarrowed) {
    EXPECT_EQ(NSString::stringWithString("0.25abc")->floatValue(), 0.25f);
    EXPECT_EQ(NSString::stringWithString("0.1")->floatValue(), 0.1f);
    EXPECT_EQ(NSString::stringWithString("1e300")->floatValue(),
              std::numeric_limits<float>::infinity());
}

// Containers compare their elements with the elements' own equality, so an array holding 1 equals
// one holding 1.0, and a dictionary value of 1 equals true. Mutability makes no difference, but
// the kind does: a date at 0.0 is not the number 0.0, and the data "a" is not the string "a".
TEST(FoundationValueTest, ValuesCompareByContents) {
    const auto date = NSDate::dateWithTimeIntervalSinceReferenceDate;
    const auto string = NSString::stringWithString;
    // Takes a std::string so that a row can give the length itself: "\0a" passed as a bare literal
    // would end at its zero byte and be empty.
    const auto data = [](std::string bytes) { return std::make_shared<NSData>(std::move(bytes)); };
    const auto array = [](std::vector<id> objects) {
        return std::make_shared<NSArray>(std::move(objects));
    };
    const auto dictionary = [](NSDictionary::Storage entries) {
        return std::make_shared<NSDictionary>(std::move(entries));
    };
    const auto one = NSNumber::numberWithInt(1);
    const EqualityCase cases[] = {
        {string("a"), string("a"), true},
        {string("a"), string("A"), false},
        {data(std::string("\0a", 2)), data(std::string("\0a", 2)), true},
        {data("a"), string("a"), false},
        {date(1.5), date(1.5), true},
        {date(1.5), date(2.0), false},
        {date(kNaN), date(kNaN), true},
        {date(0.0), NSNumber::numberWithDouble(0.0), false},
        {array({one, string("a")}), array({NSNumber::numberWithDouble(1.0), string("a")}), true},
        {array({one}), array({one, one}), false},
        {array({one}), std::make_shared<NSMutableArray>(std::vector<id>{one}), true},
        {dictionary({{"k", one}}), dictionary({{"k", NSNumber::numberWithBool(true)}}), true},
        {dictionary({{"k", one}}), dictionary({{"j", one}}), false},
        {dictionary({{"k", one}}), dictionary({}), false},
        {dictionary({{"k", one}}),
         std::make_shared<NSMutableDictionary>(NSDictionary::Storage{{"k", one}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a->className() + " " + c.b->className());
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
        EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
    }
}

// The values are compared as pointers, which shows that a copy shares them with the original. The
// edits to the copy add one key and remove another, so a shared table would show in the original's
// count or in its lookup of "k".
TEST(NSDictionaryTest, MutableCopyIsShallowAndIndependent) {
    const auto value = NSString::stringWithString("v");
    const auto original = std::make_shared<NSDictionary>(NSDictionary::Storage{{"k", value}});
    const auto copy = original->mutableCopy();
    copy->setObjectForKey(NSNumber::numberWithInt(2), "added");
    copy->removeObjectForKey("k");
    EXPECT_EQ(original->count(), 1u);
    EXPECT_EQ(original->objectForKey("k"), value);
    // A new copy is taken because the first has already lost "k".
    EXPECT_EQ(original->mutableCopy()->objectForKey("k"), value);
    EXPECT_EQ(copy->objectForKey("k"), nullptr);
    EXPECT_EQ(copy->objectForKey("added")->intValue(), 2);
}

// Setting a key again replaces its value, setting it to null takes the key out instead of storing
// a null, and removing a key that is absent does nothing.
TEST(NSDictionaryTest, SettingNothingRemovesTheKey) {
    const auto dictionary = NSMutableDictionary::dictionary();
    dictionary->setObjectForKey(NSNumber::numberWithInt(1), "k");
    dictionary->setObjectForKey(NSNumber::numberWithInt(2), "k");
    EXPECT_EQ(dictionary->objectForKey("k")->intValue(), 2);
    dictionary->setObjectForKey(nullptr, "k");
    EXPECT_EQ(dictionary->count(), 0u);
    dictionary->removeObjectForKey("missing");
    EXPECT_EQ(dictionary->count(), 0u);
}

// Entries come out in key order however they went in; of a key given twice the first stays.
TEST(NSDictionaryTest, KeepsItsEntriesInKeyOrder) {
    // Writes the entries in the order they are walked, as "a=2 b=3 ", so that one string
    // comparison checks order, keys and values together. It needs each value to be non-null.
    const auto keys = [](const NSDictionary& dictionary) {
        std::string out;
        for (const auto& [key, value] : dictionary.entries()) {
            out += key + "=" + std::to_string(value->intValue()) + " ";
        }
        return out;
    };
    const auto number = [](int value) { return NSNumber::numberWithInt(value); };
    const NSDictionary given(NSDictionary::Storage{
        {"c", number(1)}, {"a", number(2)}, {"b", number(3)}, {"a", number(4)}});
    EXPECT_EQ(keys(given), "a=2 b=3 c=1 ");
    EXPECT_EQ(given.objectForKey("b")->intValue(), 3);
    EXPECT_EQ(given.objectForKey("d"), nullptr);
    EXPECT_EQ(given.objectForKey(""), nullptr);

    const auto dictionary = given.mutableCopy();
    // The four sets cover an insertion in the middle, at the front and at the end, and a
    // replacement: "bb" sorts between "b" and "c", the empty key sorts before all others, and "b"
    // goes from 3 to 8 in its place.
    dictionary->setObjectForKey(number(5), "bb");
    dictionary->setObjectForKey(number(6), "");
    dictionary->setObjectForKey(number(7), "z");
    dictionary->setObjectForKey(number(8), "b");
    EXPECT_EQ(keys(*dictionary), "=6 a=2 b=8 bb=5 c=1 z=7 ");
    // The removals likewise take one entry from the middle, the front and the end, and the lookup
    // of "bb" afterwards checks that a key whose neighbours are gone is still found.
    dictionary->removeObjectForKey("b");
    dictionary->removeObjectForKey("");
    dictionary->removeObjectForKey("z");
    EXPECT_EQ(keys(*dictionary), "a=2 bb=5 c=1 ");
    EXPECT_EQ(dictionary->objectForKey("bb")->intValue(), 5);
}

// The conversions can be called on any object, and a class that does not override them answers
// false or 0. A plain object still equals itself.
TEST(NSObjectTest, PlainObjectsAnswerNothing) {
    const NSObject object;
    EXPECT_FALSE(object.respondsToSelector("boolValue"));
    EXPECT_FALSE(object.boolValue());
    EXPECT_EQ(object.intValue(), 0);
    EXPECT_TRUE(object.isEqual(object));
}

} // namespace

namespace halvio_test {
// Declared in a named namespace so that the qualified C++ name, halvio_test::NamespacedClass,
// differs from the bare name that className must give.
class NamespacedClass final : public NSObject {};
} // namespace halvio_test

namespace {
// The unnamed namespace puts a qualifier of another form before the name, which className has to
// drop too.
class HiddenClass final : public NSObject {};
} // namespace

// The runtime knows a class by its own name, wherever the class is declared.
TEST(NSObjectTest, ClassNameIsTheClassesOwnName) {
    EXPECT_EQ(std::make_shared<NSObject>()->className(), "NSObject");
    EXPECT_EQ(NSString::stringWithString("a")->className(), "NSString");
    EXPECT_EQ(NSMutableDictionary::dictionary()->className(), "NSMutableDictionary");
    EXPECT_EQ(std::make_shared<halvio_test::NamespacedClass>()->className(), "NamespacedClass");
    EXPECT_EQ(std::make_shared<HiddenClass>()->className(), "HiddenClass");
}
