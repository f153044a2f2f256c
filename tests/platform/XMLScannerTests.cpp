// The XML list's scanner on its own: what it takes before the root, the tags it hands out inside
// a container and what it passes over there, the text of a text element, and what may follow
// the root, with the reason it gives for each refusal.
#include <Foundation/PropertyListCodec.h>
#include <Foundation/PropertyListXMLScanner.h>
#include <Foundation/PropertyListXMLValues.h>
#include <Foundation/Unicode.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using platform::PropertyList::detail::Element;
using platform::PropertyList::detail::XMLRefusal;
using platform::PropertyList::detail::XMLScanner;

std::string nameOf(Element element) {
    // The value of the enumerator is the index, so the names must stand in the order in which
    // Element declares its members. A member added in the middle would shift the name of each one
    // after it.
    static constexpr const char* kNames[] = {"plist", "dict", "array", "key",  "string", "integer",
                                             "real",  "date", "data",  "true", "false"};
    return kNames[static_cast<int>(element)];
}

std::string refusalOf(XMLRefusal refusal) {
    // With no default label, a compiler that checks switches can point out a reason added later.
    // The "?" below is for a value that matches none of the labels.
    switch (refusal) {
    case XMLRefusal::None:
        return "none";
    case XMLRefusal::Malformed:
        return "malformed";
    case XMLRefusal::Encoding:
        return "encoding";
    case XMLRefusal::Declarations:
        return "declarations";
    case XMLRefusal::AfterDocument:
        return "after the document";
    }
    return "?";
}

std::string utf16(std::string_view utf8, bool bigEndian) {
    // The mark is written here as bytes, in the order the units after it will have, since it is
    // not part of the text that is converted.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : platform::Unicode::utf16(*platform::Unicode::codePoints(utf8))) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// The root's name once the prolog is read, or why the scanner refused.
std::string rootAfterProlog(const std::string& document) {
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    // The prolog has to be read before the root. The || stops at the first call that fails, so the
    // reason returned belongs to that call and the root is not tried after a refused prolog.
    if (!scanner.prolog() || !scanner.rootTag(root, empty))
        return refusalOf(scanner.refusal());
    return nameOf(root);
}

// What was read, in the notation of the helper under test, or the word from refusalOf for the
// reason.
struct Case {
    std::string input;
    std::string read;
};

TEST(XMLScannerTest, ThePrologTakesWhatAListMayBeginWith) {
    const std::string apple = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
    // The scanner takes <dict> as a root although no list may begin so; refusing that is left to
    // the element reader. NULs decide between reasons: one NUL alone is malformed, but a NUL
    // before "<" points to an encoding that is not read. The string of 14 bytes is <plist> as
    // seven big-endian units without a mark. The "x" added to a marked document leaves an odd
    // number of bytes, 17, so the last unit is only half there.
    const Case cases[] = {
        {"<plist>", "plist"},
        {"<dict>", "dict"},
        {"\xEF\xBB\xBF<plist>", "plist"},
        {"<?xml version=\"1.0\"?><plist>", "plist"},
        {"<?xml version='1.1' encoding='utf-8' standalone='yes' ?>\n<plist>", "plist"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"standalone=\"no\"?><plist>", "plist"},
        {"<!-- a comment -->\n<plist>", "plist"},
        {apple + "\n<plist>", "plist"},
        {"<!DOCTYPE plist SYSTEM \"file.dtd\" [ ]><plist>", "plist"},
        {utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist>", true), "plist"},
        {utf16("<plist>", false), "plist"},
        {"", "malformed"},
        {std::string(1, '\0'), "malformed"},
        {std::string("\0<plist>", 8), "encoding"},
        {"<?xml encoding=\"UTF-8\"?><plist>", "malformed"},
        {"<?xml version=\"2.0\"?><plist>", "malformed"},
        {"<?xml version=\"1.0\" standalone=\"maybe\"?><plist>", "malformed"},
        {" <?xml version=\"1.0\"?><plist>", "malformed"},
        {"<?instruction?><plist>", "malformed"},
        {"<!-- a -- b --><plist>", "malformed"},
        {"<!DOCTYPE plist SYSTEM><plist>", "malformed"},
        {"<!DOCTYPE plist><!DOCTYPE plist><plist>", "malformed"},
        {"text<plist>", "malformed"},
        // An 8-bit document that says it is UTF-16 contradicts itself.
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist>", "malformed"},
        {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?><plist>", "encoding"},
        {std::string("\0<\0p\0l\0i\0s\0t\0>", 14), "encoding"},
        {"\x4C\x6F\xA7\x94", "encoding"},
        {utf16("<plist>", true) + "x", "encoding"},
        {utf16("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><plist>", true), "encoding"},
        {"<!DOCTYPE plist [<!ENTITY x \"y\">]><plist>", "declarations"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rootAfterProlog(c.input), c.read) << c.input;
    }
}

// The tags read inside an open <dict> until its end tag, each as "name", "name/" when empty,
// name"text" for a text element or "/name"; or why the scanner refused, after the tags before.
std::string tagsInDictionary(const std::string& content) {
    const std::string document = "<dict>" + content;
    // The document begins at its root and has no prolog, so rootTag is called straight away.
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    if (!scanner.rootTag(root, empty))
        return "no root";
    std::string read;
    // Each turn takes one more tag or leaves, so the loop ends at the first end tag or refusal.
    // Content that runs out is itself a refusal, which is why "" gives "malformed".
    for (;;) {
        XMLScanner::Tag tag{};
        // The scanner is told which container is open, and only that one's end tag is taken:
        // </array> is refused here.
        if (!scanner.nextTag(Element::Dict, tag))
            return read + refusalOf(scanner.refusal());
        if (tag.closing)
            return read + "/" + nameOf(tag.element);
        read += nameOf(tag.element);
        // Whether the tag is empty is asked before its text, so <true/> is shown as true/ while
        // <data></data>, which has a text of no characters, is shown as data"". A container that
        // was opened gets its bare name.
        if (tag.empty)
            read += "/";
        else if (!isContainer(tag.element))
            read += "\"" + std::string(tag.text) + "\"";
        read += " ";
    }
}

TEST(XMLScannerTest, InsideAContainerOnlyTagsCountAndWhiteSpaceIsPassedOver) {
    // The scanner keeps no account of nesting. In the second case <array > is opened and never
    // closed, yet </dict > is taken, because each call names Dict as the open container. In the
    // same way a <plist> inside a dictionary passes here and is left for the element reader to
    // refuse. Tags read before a fault stay in the result, as in key"a" malformed.
    const Case cases[] = {
        {"<key>a</key><true/></dict>", "key\"a\" true/ /dict"},
        {" \n\t<array ><array/></dict >", "array array/ /dict"},
        {"<!-- a --><false/><!----></dict>", "false/ /dict"},
        {"&#32;&#x9;&#10;<false/></dict>", "false/ /dict"},
        {"<![CDATA[ \n]]><data></data></dict>", "data\"\" /dict"},
        {"<plist version=\"1.0\"/></dict>", "plist/ /dict"},
        {"<plist version='1.0' /></dict>", "plist/ /dict"},
        {"</array>", "malformed"},
        {"text<key>", "malformed"},
        {"<key>a</key>text", "key\"a\" malformed"},
        {"&#65;<key>", "malformed"},
        {"&amp;<key>", "malformed"},
        {"<![CDATA[x]]><key>", "malformed"},
        {"<?instruction?><key>", "malformed"},
        {"<!DOCTYPE plist><key>", "malformed"},
        {"<Key>", "malformed"},
        {"<keys>", "malformed"},
        {"<key:a>", "malformed"},
        {"<dict id=\"1\">", "malformed"},
        {"<plist version=\"1.0\" version=\"1.0\">", "malformed"},
        {"<plistversion=\"1.0\">", "malformed"},
        {"<plist version=1.0>", "malformed"},
        {"<plist version=\"1.0\"other=\"x\">", "malformed"},
        {"<true/ >", "malformed"},
        {"</dict", "malformed"},
        {"</dictionary>", "malformed"},
        {"<", "malformed"},
        {"", "malformed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tagsInDictionary(c.input), c.read) << c.input;
    }
}

// The text of the <string> in an <array>, or why the scanner refused it.
std::string stringText(const std::string& document) {
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    XMLScanner::Tag tag{};
    // The root just read is passed on as the open container. A text element is read through to its
    // end tag within this one call, so faults in its text come back from here, and the documents
    // can stop after </string> without closing the array.
    if (!scanner.prolog() || !scanner.rootTag(root, empty) || !scanner.nextTag(root, tag))
        return refusalOf(scanner.refusal());
    return nameOf(tag.element) + "\"" + std::string(tag.text) + "\"";
}

TEST(XMLScannerTest, TextIsDecodedCheckedAndEndsAtItsElementsEndTag) {
    // The text comes out as UTF-8 whatever the document's encoding: E9 in ISO-8859-1 gives C3 A9,
    // and the same byte is refused in a document that says it is US-ASCII. Of the characters in
    // "a]b]]c>" none is refused, because only the unbroken run "]]>" is barred from text. Line
    // ends are made LF before references are decoded, so a CR written as &#13; survives.
    const Case cases[] = {
        {"<array><string>plain</string>", "string\"plain\""},
        {"<array><string></string >", "string\"\""},
        {"<array><string>a &lt;b&gt; &amp; &apos;&quot;</string>", "string\"a <b> & '\"\""},
        {"<array><string>&#65;&#x42;&#x1F600;</string>", "string\"AB\xF0\x9F\x98\x80\""},
        {"<array><string><![CDATA[<x>&]]></string>", "string\"<x>&\""},
        {"<array><string>a<!-- c -->b</string>", "string\"ab\""},
        {"<array><string>a\r\nb\rc&#13;</string>", "string\"a\nb\nc\r\""},
        {"<array><string>\xC3\xA9\xF0\x9F\x98\x80</string>", "string\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"<array><string>a]b]]c></string>", "string\"a]b]]c>\""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><array><string>\xE9</string>",
         "string\"\xC3\xA9\""},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><array><string>a</string>", "string\"a\""},
        {utf16("<array><string>\xC3\xA9</string>", true), "string\"\xC3\xA9\""},
        {"<array><string>a]]>b</string>", "malformed"},
        {"<array><string>\x01</string>", "malformed"},
        {"<array><string>&#0;</string>", "malformed"},
        {"<array><string>&#xD800;</string>", "malformed"},
        {"<array><string>&#x110000;</string>", "malformed"},
        {"<array><string>&#;</string>", "malformed"},
        {"<array><string>&#x41</string>", "malformed"},
        {"<array><string>&undeclared;</string>", "malformed"},
        {"<array><string>&amp</string>", "malformed"},
        {"<array><string>\xC3</string>", "malformed"},
        {"<array><string>\xC0\xAF</string>", "malformed"},
        {"<array><string>\xED\xA0\x80</string>", "malformed"},
        {"<array><string>\xEF\xBF\xBE</string>", "malformed"},
        {"<array><string>a<b/></string>", "malformed"},
        {"<array><string>a<?instruction?></string>", "malformed"},
        {"<array><string>a</strin></string>", "malformed"},
        {"<array><string>a</string", "malformed"},
        {"<array><string>a", "malformed"},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><array><string>\xE9</string>", "malformed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringText(c.input), c.read) << c.input;
    }
}

// What follows a whole root element: comments and white space, and nothing else.
std::string afterRoot(const std::string& after) {
    // An empty element is a whole root in a single tag, so the epilogue can be read directly after
    // rootTag.
    const std::string document = "<true/>" + after;
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    if (!scanner.rootTag(root, empty))
        return "no root";
    // The epilogue has to reach the end of the document to succeed; a comment left open there is a
    // refusal.
    return scanner.epilogue() ? "taken" : refusalOf(scanner.refusal());
}

TEST(XMLScannerTest, OnlyCommentsAndWhiteSpaceFollowTheRoot) {
    // The reference &#32; is passed over inside a container but refused here, since XML allows no
    // references outside the root. A NUL gets a reason of its own, even with a further element
    // behind it: the last string is 8 bytes, the NUL and the 7 of <true/>.
    const Case cases[] = {
        {"", "taken"},
        {" \r\n\t<!-- a -->\n<!---->", "taken"},
        {"text", "malformed"},
        {"<true/>", "malformed"},
        {"<?instruction?>", "malformed"},
        {"<!-- a", "malformed"},
        {"&#32;", "malformed"},
        {std::string("\0", 1), "after the document"},
        {std::string("\0<true/>", 8), "after the document"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(afterRoot(c.input), c.read) << c.input;
    }
}

} // namespace
