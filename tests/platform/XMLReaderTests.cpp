// The codec's XML reader against the reader on libxml2 that it replaced: the same value for what
// both read, a refusal for what libxml2 refuses, and the few refusals of its own.
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <Foundation/PropertyListCodec.h>
#include <Foundation/Unicode.h>

#include <LibXMLPropertyListReader.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::PropertyList::detail::readXML;
using platform::PropertyList::detail::XMLRefusal;
using platform::PropertyList::oracle::parseXMLWithLibXML;

// Two values the same to the bit: the binary writer keeps every bit of a real or a date.
std::string bits(const id& value) {
    // A null value is given a word that no binary list equals, so a reading that failed on one
    // side only shows up as a difference.
    return value ? platform::PropertyList::serialize(*value, platform::PropertyList::Format::Binary)
                 : "nothing";
}

// The body goes in as it stands, without escaping, so that a case can put broken markup or invalid
// bytes in it. The line feed after </plist> means that whatever a case appends comes after white
// space, which may follow the root.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body +
           "</plist>\n";
}

// The document in UTF-16 of the given order after its byte-order mark, with a code unit put in
// at the start of its first string when one is given.
std::string utf16(const std::string& utf8, bool bigEndian, char16_t inserted = 0) {
    // The text passed in has to be valid UTF-8, so that there are code points to dereference.
    auto points = platform::Unicode::codePoints(utf8);
    // The mark is put in as an ordinary code unit, so the loop below writes it in the document's
    // own byte order: FF FE for little-endian, FE FF for big-endian.
    std::u16string units = u"\uFEFF" + platform::Unicode::utf16(*points);
    // The 8 is the length of <string>, so the unit lands right behind that tag, which the document
    // must contain. It goes in after the conversion because an unpaired surrogate such as 0xD800
    // has no valid UTF-8 form it could have come from. Zero stands for no insertion.
    if (inserted)
        units.insert(units.find(u"<string>") + 8, 1, inserted);
    std::string bytes;
    for (char16_t unit : units) {
        // The unit 0x20AC splits into 0x20 and 0xAC and is written as AC 20 in little-endian
        // order.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The words in what go into the failure trace in place of the document, which may hold NULs or
// invalid bytes.
struct RefusedCase {
    const char* what;
    std::string document;
};

// Malformed XML, or XML that is no list, that both readers refuse.
TEST(XMLReaderTest, RefusesWhatLibXML2Refuses) {
    // Some cases depend on exact byte counts. The string with a NUL is 20 bytes long: 8 for
    // <string>, 3 for its text with the NUL, 9 for the end tag. Cutting the big-endian document at
    // 9 bytes leaves its 2-byte mark, three whole code units and half of a fourth.
    const RefusedCase cases[] = {
        {"an undeclared entity", plist("<string>&undeclared;</string>")},
        {"an undeclared entity with an external subset",
         "<!DOCTYPE plist SYSTEM \"x.dtd\"><plist><string>&undeclared;</string></plist>"},
        {"a second root", plist("<true/>") + "<plist><true/></plist>"},
        {"text after the root", plist("<true/>") + "text"},
        {"text before the root", "text<plist><true/></plist>"},
        {"a repeated attribute", "<plist version=\"1.0\" version=\"1.0\"><true/></plist>"},
        {"an attribute on <dict>", plist("<dict a=\"b\"></dict>")},
        {"another attribute on <plist>", "<plist lang=\"en\"><true/></plist>"},
        {"a namespace", "<plist xmlns=\"urn:x\"><true/></plist>"},
        {"a prefixed element", plist("<p:true xmlns:p=\"urn:x\"/>")},
        {"-- in a comment", plist("<!-- a -- b --><true/>")},
        {"a comment ending in --->", plist("<!-- a ---><true/>")},
        {"U+0001", plist("<string>\x01</string>")},
        {"&#0;", plist("<string>&#0;</string>")},
        {"&#xD800;", plist("<string>&#xD800;</string>")},
        {"&#x110000;", plist("<string>&#x110000;</string>")},
        {"invalid UTF-8", plist("<string>\xC3\x28</string>")},
        {"an overlong UTF-8 form", plist("<string>\xC0\xAF</string>")},
        {"a UTF-8 surrogate", plist("<string>\xED\xA0\x80</string>")},
        {"U+FFFE", plist("<string>\xEF\xBF\xBE</string>")},
        {"a mismatched end tag", plist("<string>a</key>")},
        {"an unclosed element", "<plist><dict>"},
        {"an entity declared", "<!DOCTYPE plist [<!ENTITY e \"boom\">]><plist><string>&e;</string>"
                               "</plist>"},
        {"a processing instruction", plist("<?pi x?><true/>")},
        {"an unknown element", plist("<set/>")},
        {"text in a dictionary", plist("<dict>x<key>a</key><true/></dict>")},
        {"a key without a value", plist("<dict><key>a</key></dict>")},
        {"two values in <plist>", plist("<true/><false/>")},
        {"no value in <plist>", plist("")},
        {"]]> in text", plist("<string>a]]>b</string>")},
        {"an element in text", plist("<string>a<b/></string>")},
        {"an XML declaration not first", " <?xml version=\"1.0\"?>" + plist("<true/>")},
        {"an XML declaration without its version",
         "<?xml encoding=\"UTF-8\"?><plist><true/></plist>"},
        {"version 2.0", "<?xml version=\"2.0\"?><plist><true/></plist>"},
        {"UTF-16 named on 8-bit bytes",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><true/></plist>"},
        {"UTF-16 with an unpaired surrogate", utf16(plist("<string>a</string>"), false, 0xD800)},
        {"UTF-16 cut in the middle of a code unit", utf16(plist("<true/>"), true).substr(0, 9)},
        {"a NUL in text", plist(std::string("<string>a\0b</string>", 20))},
        {"a dictionary nested past the depth limit", plist([] {
             // As many arrays are closed as were opened, so the document is well-formed and its
             // depth is the one thing to refuse.
             std::string nested;
             for (int i = 0; i < 129; ++i)
                 nested += "<array>";
             for (int i = 0; i < 129; ++i)
                 nested += "</array>";
             return nested;
         }())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The older reader is asked first, because a document it accepts does not belong in this
        // table.
        EXPECT_EQ(parseXMLWithLibXML(c.document), nullptr) << "libxml2 reads it";
        const auto reading = readXML(c.document);
        EXPECT_EQ(reading.value, nullptr);
        // The reasons differ within the table, an entity declaration being refused for another one
        // than a mismatched end tag, so the check is only that some reason is given.
        EXPECT_NE(reading.refusal, XMLRefusal::None);
        // The general parser must give nothing for the same bytes either, so that a refused XML
        // list is not taken for a list in some other format.
        EXPECT_EQ(platform::PropertyList::parse(c.document), nullptr);
    }
}

// There is no expected value here: the reader on libxml2 supplies it when the test runs.
struct ReadCase {
    const char* what;
    std::string document;
};

// What both readers read, to the same value.
TEST(XMLReaderTest, ReadsWhatLibXML2ReadsToTheSameValue) {
    // Several cases rest on how XML treats line ends and blanks. A CR LF pair and a lone CR become
    // one LF each, while &#13; stays a CR, so "a\r\nb\rc\n&#13;" reads as a, LF, b, LF, c, LF, CR.
    // Blanks between elements may also be written as references or CDATA and still add nothing to
    // the array. In ISO-8859-1 the bytes E9 and FF are characters by themselves, though together
    // they are not valid UTF-8.
    const ReadCase cases[] = {
        {"the settings a writer leaves",
         plist("\n<dict>\n\t<key>enabled</key>\n\t<true/>\n\t<key>dismissTime</key>\n\t<real>5"
               "</real>\n\t<key>HVDisable-com.example.a</key>\n\t<false/>\n</dict>\n")},
        {"non-ASCII text", plist("<dict><key>caf\xC3\xA9</key><string>\xE2\x82\xAC \xF0\x9F\x98"
                                 "\x80 \xE6\x97\xA5\xE6\x9C\xAC</string></dict>")},
        {"non-ASCII references", plist("<string>&#xE9;&#8364;&#x1F600;</string>")},
        {"line ends", plist("<string>a\r\nb\rc\n&#13;</string>")},
        {"CDATA", plist("<string>a<![CDATA[<&>\r\n]]>b</string>")},
        {"comments in text", plist("<string>a<!-- x -->b</string>")},
        {"blank references between elements", plist("<array>&#32;&#x9;<true/>&#10;</array>")},
        {"blank CDATA between elements", plist("<array><![CDATA[ ]]><true/></array>")},
        {"a comment ending at once", plist("<!----><true/>")},
        {"no XML declaration", "<plist><integer>7</integer></plist>"},
        {"a byte-order mark", "\xEF\xBB\xBF" + plist("<true/>")},
        {"single quotes", "<?xml version='1.0' encoding='utf-8' standalone='no'?><plist "
                          "version='1.0'><true/></plist>"},
        {"a standalone declaration right after the encoding",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"yes\"?><plist><true/></plist>"},
        {"version 1.1", "<?xml version=\"1.1\"?><plist><true/></plist>"},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><string>\xE9\xFF"
                       "</string></plist>"},
        {"a public document type",
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"><plist><true/></plist>"},
        {"an empty internal subset", "<!DOCTYPE plist [ ]><plist><true/></plist>"},
        {"a document type with a non-ASCII name", "<!DOCTYPE \xC3\xA9 ><plist><true/></plist>"},
        {"an undeclared entity in the version, with an external subset",
         "<!DOCTYPE plist SYSTEM \"x.dtd\"><plist version=\"&v;\"><true/></plist>"},
        {"blanks in tags",
         "<plist version = \"1.0\" ><dict ><key >a</key ><true /></dict></plist >"},
        {"keys out of order", plist("<dict><key>b</key><true/><key>a</key><false/></dict>")},
        {"a repeated key", plist("<dict><key>a</key><true/><key>b</key><true/><key>a</key><false/>"
                                 "</dict>")},
        {"a repeated key out of order",
         plist("<dict><key>b</key><integer>1</integer><key>a</key><integer>2</integer><key>b"
               "</key><integer>3</integer></dict>")},
        {"UTF-16, little-endian", utf16(plist("<dict><key>caf\xC3\xA9</key><string>\xE2\x82\xAC "
                                              "\xF0\x9F\x98\x80</string></dict>"),
                                        false)},
        {"UTF-16, big-endian", utf16(plist("<string>\xE6\x97\xA5\xE6\x9C\xAC</string>"), true)},
        {"UTF-16 without a declaration", utf16("<plist><integer>7</integer></plist>", false)},
        {"UTF-16 named so", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<plist><true/>"
                                  "</plist>",
                                  true)},
        {"every scalar", plist("<array><integer>-0x10</integer><real>-infinity</real><date>"
                               "2026-01-01T00:00:00Z</date><data>aGk=</data><string/>"
                               "<dict/></array>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const id expected = parseXMLWithLibXML(c.document);
        const auto reading = readXML(c.document);
        // This has to stop the test here. If both readers refused a document, both sides below
        // would be "nothing" and the comparison would pass without any value having been read.
        ASSERT_NE(expected, nullptr) << "libxml2 refuses it";
        EXPECT_EQ(bits(reading.value), bits(expected));
    }
}

// Well-formed XML that a list never holds and libxml2 read, which this reader refuses and says
// why.
TEST(XMLReaderTest, RefusesWhatNoListHoldsAndSaysWhy) {
    // The 6 bytes of the second case are three little-endian UTF-16 units without a byte-order
    // mark. The third case has the mark but names an 8-bit encoding, so mark and declaration
    // disagree. In the last one a NUL and four letters follow a list that is whole by itself.
    const std::pair<std::string, XMLRefusal> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?><plist><true/></plist>", XMLRefusal::Encoding},
        {std::string("<\0p\0l\0", 6), XMLRefusal::Encoding},
        {utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist><true/></plist>", false),
         XMLRefusal::Encoding},
        {"<!DOCTYPE plist SYSTEM \"x\" [<!NOTATION n SYSTEM \"n\">]><plist><true/></plist>",
         XMLRefusal::Declarations},
        {plist("<true/>") + std::string("\0junk", 5), XMLRefusal::AfterDocument},
    };
    for (const auto& [document, why] : cases) {
        SCOPED_TRACE(document);
        // The reader on libxml2 is not run here: these are documents on which the two part, so
        // there is no common result to compare.
        const auto reading = readXML(document);
        EXPECT_EQ(reading.value, nullptr);
        EXPECT_EQ(reading.refusal, why);
    }
}

} // namespace
