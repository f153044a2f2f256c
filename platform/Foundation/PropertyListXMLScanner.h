#pragma once

#include <Foundation/PropertyListCodec.h>
#include <Foundation/PropertyListXMLValues.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::PropertyList::detail {

// The XML of a list as the element reader needs it: tags and the text of text elements, with
// everything else a list may hold between them checked and passed over. It takes the part of
// XML that lists use as a conforming, non-validating parser would: the prolog (an XML
// declaration, a document type that declares nothing, comments, white space), start tags with
// at most <plist>'s version attribute, end tags, character data, character and predefined entity
// references, CDATA sections and comments. UTF-8, checked on every byte, or ISO-8859-1, ASCII or
// UTF-16 after its byte-order mark, converted; any character XML cannot carry, and anything
// else out of place, fails the list. Which element may stand where is the element reader's.
class XMLScanner {
  public:
    // A tag met inside an open container: a start tag, empty or not, or the container's end tag.
    // A text element comes whole, with its text and its end tag read: the text views the input
    // when it came in one run with nothing to decode, as nearly all text does, else a buffer of
    // the scanner's own, until the next call.
    struct Tag {
        Element element;
        bool closing;
        bool empty;
        std::string_view text;
    };

    explicit XMLScanner(std::string_view bytes)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    // The position may point into the scanner's own buffer.
    XMLScanner(const XMLScanner&) = delete;
    XMLScanner& operator=(const XMLScanner&) = delete;

    // The encoding, the XML declaration and what may stand before the root element.
    bool prolog();
    // The root element's start tag, which must come next.
    bool rootTag(Element& element, bool& empty);
    // The next tag inside the open container `open`, past white space, comments, and references
    // and CDATA sections that are white space alone, the only other content a container may
    // hold. An end tag must be `open`'s.
    bool nextTag(Element open, Tag& tag);
    // What may follow the root element: comments and white space, to the end.
    bool epilogue();

    // Why the call that failed refused the list.
    XMLRefusal refusal() const { return refusal_; }

  private:
    bool fail(XMLRefusal why = XMLRefusal::Malformed);
    bool atEnd() const;
    bool startsWith(std::string_view text) const;
    bool consume(char c);
    std::size_t skipBlanks();
    bool misc();
    bool pseudoAttribute(std::string_view name, char& quote);
    bool declaration();
    bool encodingDeclaration(bool& converted);
    bool convertFromLatin1();
    bool convertFromUTF16(bool bigEndian);
    bool standaloneDeclaration();
    bool documentType();
    bool systemLiteral();
    bool publicLiteral();
    bool name(std::string_view& found);
    bool comment();
    bool cdata(std::string& text);
    bool character(std::string& text);
    bool characterData(std::string& text);
    bool characterReference(std::string& text);
    bool reference(std::string& text, bool inAttribute);
    bool attributeValue();
    bool startTag(Element& element, bool& empty);
    bool endTag(Element element);
    bool scalarText(std::string_view& text);

    const char* at_;
    const char* end_;
    XMLRefusal refusal_ = XMLRefusal::Malformed;
    bool externalSubset_ = false;
    bool utf16Document_ = false;
    bool standalone_ = false;
    std::string text_;
    std::string converted_;
};

} // namespace platform::PropertyList::detail
