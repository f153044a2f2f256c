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
    static constexpr const char* kNames[] = {"plist", "dict", "array", "key",  "string", "integer",
                                             "real",  "date", "data",  "true", "false"};
    return kNames[static_cast<int>(element)];
}

std::string refusalOf(XMLRefusal refusal) {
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
    if (!scanner.prolog() || !scanner.rootTag(root, empty))
        return refusalOf(scanner.refusal());
    return nameOf(root);
}

struct Case {
    std::string input;
    std::string read;
};

TEST(XMLScannerTest, ThePrologTakesWhatAListMayBeginWith) {
    const std::string apple = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">";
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

// The tags read inside an open <dict> until its end tag, each as "name", "name/" when empty or
// "/name"; or why the scanner refused, after the tags read before.
std::string tagsInDictionary(const std::string& content) {
    const std::string document = "<dict>" + content;
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    if (!scanner.rootTag(root, empty))
        return "no root";
    std::string read;
    for (;;) {
        XMLScanner::Tag tag{};
        if (!scanner.nextTag(Element::Dict, tag))
            return read + refusalOf(scanner.refusal());
        if (tag.closing)
            return read + "/" + nameOf(tag.element);
        read += nameOf(tag.element) + (tag.empty ? "/ " : " ");
        std::string_view text;
        if (!tag.empty && !isContainer(tag.element) && !scanner.text(tag.element, text))
            return read + refusalOf(scanner.refusal());
    }
}

TEST(XMLScannerTest, InsideAContainerOnlyTagsCountAndWhiteSpaceIsPassedOver) {
    const Case cases[] = {
        {"<key>a</key><true/></dict>", "key true/ /dict"},
        {" \n\t<array ><array/></dict >", "array array/ /dict"},
        {"<!-- a --><false/><!----></dict>", "false/ /dict"},
        {"&#32;&#x9;&#10;<false/></dict>", "false/ /dict"},
        {"<![CDATA[ \n]]><data></data></dict>", "data /dict"},
        {"<plist version=\"1.0\"/></dict>", "plist/ /dict"},
        {"<plist version='1.0' /></dict>", "plist/ /dict"},
        {"</array>", "malformed"},
        {"text<key>", "malformed"},
        {"<key>a</key>text", "key malformed"},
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

// The text of a <string>, or why the scanner refused it.
std::string stringText(const std::string& document) {
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    std::string_view text;
    if (!scanner.prolog() || !scanner.rootTag(root, empty) || !scanner.text(root, text))
        return refusalOf(scanner.refusal());
    return "\"" + std::string(text) + "\"";
}

TEST(XMLScannerTest, TextIsDecodedCheckedAndEndsAtItsElementsEndTag) {
    const Case cases[] = {
        {"<string>plain</string>", "\"plain\""},
        {"<string></string >", "\"\""},
        {"<string>a &lt;b&gt; &amp; &apos;&quot;</string>", "\"a <b> & '\"\""},
        {"<string>&#65;&#x42;&#x1F600;</string>", "\"AB\xF0\x9F\x98\x80\""},
        {"<string><![CDATA[<x>&]]></string>", "\"<x>&\""},
        {"<string>a<!-- c -->b</string>", "\"ab\""},
        {"<string>a\r\nb\rc&#13;</string>", "\"a\nb\nc\r\""},
        {"<string>\xC3\xA9\xF0\x9F\x98\x80</string>", "\"\xC3\xA9\xF0\x9F\x98\x80\""},
        {"<string>a]b]]c></string>", "\"a]b]]c>\""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><string>\xE9</string>", "\"\xC3\xA9\""},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><string>a</string>", "\"a\""},
        {utf16("<string>\xC3\xA9</string>", true), "\"\xC3\xA9\""},
        {"<string>a]]>b</string>", "malformed"},
        {"<string>\x01</string>", "malformed"},
        {"<string>&#0;</string>", "malformed"},
        {"<string>&#xD800;</string>", "malformed"},
        {"<string>&#x110000;</string>", "malformed"},
        {"<string>&#;</string>", "malformed"},
        {"<string>&#x41</string>", "malformed"},
        {"<string>&undeclared;</string>", "malformed"},
        {"<string>&amp</string>", "malformed"},
        {"<string>\xC3</string>", "malformed"},
        {"<string>\xC0\xAF</string>", "malformed"},
        {"<string>\xED\xA0\x80</string>", "malformed"},
        {"<string>\xEF\xBF\xBE</string>", "malformed"},
        {"<string>a<b/></string>", "malformed"},
        {"<string>a<?instruction?></string>", "malformed"},
        {"<string>a</strin></string>", "malformed"},
        {"<string>a</string", "malformed"},
        {"<string>a", "malformed"},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><string>\xE9</string>", "malformed"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stringText(c.input), c.read) << c.input;
    }
}

// What follows a whole root element: comments and white space, and nothing else.
std::string afterRoot(const std::string& after) {
    const std::string document = "<true/>" + after;
    XMLScanner scanner(document);
    Element root{};
    bool empty = false;
    if (!scanner.rootTag(root, empty))
        return "no root";
    return scanner.epilogue() ? "taken" : refusalOf(scanner.refusal());
}

TEST(XMLScannerTest, OnlyCommentsAndWhiteSpaceFollowTheRoot) {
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
