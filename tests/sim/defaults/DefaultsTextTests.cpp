/*
 * Checks the text form in which the defaults command prints values. The first test describes
 * single values one by one, the second a whole domain with nested containers. The two differ on
 * strings: one read on its own is printed bare, while inside a container it is quoted and escaped
 * where needed. The expected texts are compared character for character, spaces and line breaks
 * included.
 */
#include <defaults/DefaultsText.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(DefaultsTextTest, ValuesAsTheDefaultsToolPrintsThem) {
    // This form does not show types: true prints as 1, and the real 5 as 5 with no point. The date
    // is 8521.5 days after the start of 2001, which is noon on 1 May 2024. Data shows its length
    // and its bytes in hex, so the letters P and N appear as 50 and 4e.
    const std::pair<id, std::string> cases[] = {
        {NSNumber::numberWithBool(true), "1"},
        {NSNumber::numberWithBool(false), "0"},
        {NSNumber::numberWithInt(-3), "-3"},
        {NSNumber::numberWithDouble(0.25), "0.25"},
        {NSNumber::numberWithDouble(5), "5"},
        {NSNumber::numberWithUnsignedLongLong(18446744073709551615ULL), "18446744073709551615"},
        {NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN()), "nan"},
        {NSNumber::numberWithDouble(-std::numeric_limits<double>::infinity()), "-inf"},
        // A string read on its own is its bare text, quotes and all.
        {NSString::stringWithString("Hello \"W\""), "Hello \"W\""},
        {NSDate::dateWithTimeIntervalSinceReferenceDate(736257600),
         "\"2024-05-01 12:00:00 +0000\""},
        {std::make_shared<NSData>(std::string("\x89PN", 3)), "{length = 3, bytes = 0x89504e}"},
        {std::make_shared<NSArray>(), "(\n)"},
        {std::make_shared<NSDictionary>(), "{\n}"},
        {std::make_shared<NSObject>(), "\"(a NSObject)\""},
    };
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(sim::describeDefaults(*value), shown);
    }
}

TEST(DefaultsTextTest, ADomainQuotesWhatIsNotLettersAndDigitsAndNestsAsTheToolDoes) {
    // The list holds a plain word, a word with a space and a dictionary, to show the bare, the
    // quoted and the nested form of an element.
    auto list = std::make_shared<NSArray>(
        std::vector<id>{NSString::stringWithString("a"), NSString::stringWithString("b c"),
                        std::make_shared<NSDictionary>(
                            NSDictionary::Storage{{"z", NSNumber::numberWithBool(true)}})});
    // The keys are given out of order, with list last, yet must print sorted, capitals before
    // small letters. The two bytes of the accented letter must come out as the single escape
    // \U00e9, and the line break and backslash as escapes too.
    NSDictionary domain(NSDictionary::Storage{
        {"HVDisable-com.example.game", NSNumber::numberWithBool(true)},
        {"Increment", NSString::stringWithString("0.25")},
        {"name", NSString::stringWithString("caf\xc3\xa9\n\\")},
        {"word", NSString::stringWithString("Alert")},
        {"list", list},
    });
    // A nested container writes its own indent after whatever stands before it on the line. So
    // four spaces follow the usual one after the equals sign of list, and the inner dictionary's
    // brace stands after 16 spaces, 8 for the element and 8 of its own. The point in 0.25 is
    // enough to need quotes, while Alert stays bare.
    EXPECT_EQ(sim::describeDefaults(domain), "{\n"
                                             "    \"HVDisable-com.example.game\" = 1;\n"
                                             "    Increment = \"0.25\";\n"
                                             "    list =     (\n"
                                             "        a,\n"
                                             "        \"b c\",\n"
                                             "                {\n"
                                             "            z = 1;\n"
                                             "        }\n"
                                             "    );\n"
                                             "    name = \"caf\\U00e9\\n\\\\\";\n"
                                             "    word = Alert;\n"
                                             "}");
}

} // namespace
