/*
 * Checks how the words after a key become a stored value, in two stages. Parsing turns the words
 * into a value and a merge mode, or an error. Merging then takes the value already stored, the
 * parsed result and the key, and gives the value to store or an error of its own. Results are
 * compared through their property list text, which shows types, so the string 42 and the number 42
 * cannot be mistaken for each other.
 */
#include "support/ErrorText.h"
#include <defaults/DefaultsValue.h>
#include <defaults/PropertyListText.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;
using Merge = sim::DefaultsValue::Merge;

// The merge field tells what is to happen to a value already there: replace it, or add to its
// array or dictionary. Parsing settles this from the flag alone.
struct ValueCase {
    Words words;
    std::string shown; // as plist print shows the value, its types with it
    Merge merge;
};

TEST(DefaultsValueTest, TakesTheWordsAsTheDefaultsToolDoes) {
    // A type flag covers only the one value after it, so in the -array row a is a string, 1 an
    // integer and no a boolean. The word after -string is taken as it stands, even if it looks
    // like a flag. In a dictionary the words go key first, then a value with or without a type,
    // which is how the last row reads -int as a key and then -int 3 as its value.
    const ValueCase cases[] = {
        // A value with no type is a string, even one that looks like a number or a flag.
        {{"hello"}, "\"hello\"", Merge::Replace},
        {{"42"}, "\"42\"", Merge::Replace},
        {{"true"}, "\"true\"", Merge::Replace},
        {{"-5"}, "\"-5\"", Merge::Replace},
        {{"-string", "-bool"}, "\"-bool\"", Merge::Replace},
        {{"-integer", "42"}, "42", Merge::Replace},
        {{"-real", "5"}, "5.0", Merge::Replace},
        {{"-boolean", "YES"}, "true", Merge::Replace},
        {{"-array"}, "[]", Merge::Replace},
        {{"-array", "a", "-int", "1", "-bool", "no", "-float", "0.5"},
         "[\n  0 => \"a\"\n  1 => 1\n  2 => false\n  3 => 0.5\n]",
         Merge::Replace},
        {{"-array-add", "b"}, "[\n  0 => \"b\"\n]", Merge::AddToArray},
        {{"-dict"}, "{}", Merge::Replace},
        {{"-dict", "k", "v", "n", "-integer", "2"},
         "{\n  \"k\" => \"v\"\n  \"n\" => 2\n}",
         Merge::Replace},
        // A key that reads as a type flag is still a key.
        {{"-dict-add", "-int", "-int", "3"}, "{\n  \"-int\" => 3\n}", Merge::AddToDictionary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        auto value = sim::parseDefaultsValue(c.words);
        ASSERT_TRUE(value) << value.error();
        ASSERT_NE(value->value, nullptr);
        // The description ends with a line break that the table leaves out, so it is added here.
        EXPECT_EQ(sim::describePropertyList(*value->value), c.shown + "\n");
        EXPECT_EQ(value->merge, c.merge);
    }
}

struct BadValueCase {
    Words words;
    std::string error;
};

TEST(DefaultsValueTest, RefusesWordsThatAreNoValue) {
    // A lone typed value needs exactly one word after it, so both none and two are refused. A bad
    // element spoils the whole array, and an odd word at the end of a dictionary is named in the
    // message. Containers cannot be elements of one another.
    const BadValueCase cases[] = {
        {{}, "a value is needed after the key"},
        {{"two", "words"}, "'words' is one word too many; quote a value of several words"},
        {{"-boool", "true"},
         "the type is -string, -int, -float, -bool, -date, -data, -array, -array-add, -dict or "
         "-dict-add, not '-boool'"},
        {{"-int"}, "-int takes one value after it"},
        {{"-int", "1", "2"}, "-int takes one value after it"},
        {{"-bool", "maybe"}, "-bool takes true or false, not 'maybe'"},
        {{"-array", "-int"}, "-int takes a value after it"},
        {{"-array", "-int", "x"}, "-int takes a whole number within 64 bits, not 'x'"},
        {{"-array", "-array"}, "arrays and dictionaries do not nest; -array is no element"},
        {{"-dict", "k", "-dict-add"},
         "arrays and dictionaries do not nest; -dict-add is no element"},
        {{"-dict", "k"}, "-dict takes KEY VALUE pairs; 'k' has no value"},
        {{"-dict-add", "k", "v", "j"}, "-dict-add takes KEY VALUE pairs; 'j' has no value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        auto value = sim::parseDefaultsValue(c.words);
        EXPECT_FALSE(value);
        EXPECT_EQ(support::errorOf(value), c.error);
    }
}

// A null current value stands for a key that has nothing stored yet. The shown text holds either
// the described result or the error with a prefix, so one field serves both outcomes.
struct MergeCase {
    id current;
    Words words;
    std::string shown; // the value stored, or the error
};

id array(std::vector<id> objects) {
    return std::make_shared<NSArray>(std::move(objects));
}

id dictionary(NSDictionary::Storage entries) {
    return std::make_shared<NSDictionary>(std::move(entries));
}

TEST(DefaultsValueTest, AddsToTheArrayOrDictionaryThereAndReplacesAnythingElse) {
    auto one = NSNumber::numberWithInt(1);
    auto text = NSString::stringWithString("x");
    // Adding to nothing starts a new container. Adding to a dictionary overwrites the keys given
    // and keeps the rest: k and m with k and n added leave the new k, the old m and n. Adding to a
    // value of another kind is an error, even if that value is an empty container, whereas a plain
    // write replaces any kind.
    const MergeCase cases[] = {
        {nullptr, {"-array-add", "a"}, "[\n  0 => \"a\"\n]"},
        {array({one}), {"-array-add", "a", "b"}, "[\n  0 => 1\n  1 => \"a\"\n  2 => \"b\"\n]"},
        {array({one}), {"-array", "a"}, "[\n  0 => \"a\"\n]"},
        {text, {"-array", "a"}, "[\n  0 => \"a\"\n]"},
        {array({one}), {"s"}, "\"s\""},
        {nullptr, {"-dict-add", "k", "v"}, "{\n  \"k\" => \"v\"\n}"},
        {dictionary({{"k", one}, {"m", one}}),
         {"-dict-add", "k", "v", "n", "w"},
         "{\n  \"k\" => \"v\"\n  \"m\" => 1\n  \"n\" => \"w\"\n}"},
        {dictionary({{"m", one}}), {"-dict", "k", "v"}, "{\n  \"k\" => \"v\"\n}"},
        {text, {"-array-add", "a"}, "error: the value of key is no array; nothing was added"},
        {dictionary({}),
         {"-array-add", "a"},
         "error: the value of key is no array; nothing was added"},
        {array({}),
         {"-dict-add", "k", "v"},
         "error: the value of key is no dictionary; nothing was added"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        // This table tests merging only, so its words must be ones that parse; value() takes the
        // parsed result with no look at an error first. The last argument is the key, which the
        // messages quote.
        auto merged =
            sim::mergeDefaultsValue(c.current, sim::parseDefaultsValue(c.words).value(), "key");
        // The first star opens the result and the second reaches the object it points to.
        std::string shown =
            merged ? sim::describePropertyList(**merged) : "error: " + merged.error();
        // Only a described value ends with a line break; an error text has none.
        EXPECT_EQ(shown, c.shown + (merged ? "\n" : ""));
    }
}

} // namespace
