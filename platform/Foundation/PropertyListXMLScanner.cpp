#include <Foundation/PropertyListXMLScanner.h>

#include <Foundation/Unicode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace platform::PropertyList::detail {
namespace {

// The longest name a reader takes, as libxml2 bounds it, so that both read the same documents.
constexpr std::size_t kMaxNameLength = 50000;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Bytes that text holds as they are and that end no run of it: printable ASCII but for the
// markup's '<', '&' and ']' (which may begin "]]>"), and tab and line feed. A carriage return
// is read as a line feed, and every other byte is checked as a character.
constexpr std::array<bool, 256> kPlainText = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[c] = true;
    plain['\t'] = plain['\n'] = true;
    plain['<'] = plain['&'] = plain[']'] = false;
    return plain;
}();

// A character, and the bytes its UTF-8 takes; a length of 0 where the bytes are not strict UTF-8
// (no overlong forms, no surrogates) or are a character XML cannot carry.
struct Character {
    char32_t value;
    std::size_t length;
};

Character characterAt(const char* at, const char* end) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(at[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return {lead, isXMLCharacter(lead) ? std::size_t{1} : 0};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (static_cast<std::size_t>(end - at) < length)
        return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, 0};
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < least || !isXMLCharacter(value))
        return {0, 0};
    return {value, length};
}

// Names as XML 1.0's fifth edition has them.
bool isNameStart(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameCharacter(char32_t c) {
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

std::string_view nameOf(Element element) {
    switch (element) {
    case Element::Plist:
        return "plist";
    case Element::Dict:
        return "dict";
    case Element::Array:
        return "array";
    case Element::Key:
        return "key";
    case Element::String:
        return "string";
    case Element::Integer:
        return "integer";
    case Element::Real:
        return "real";
    case Element::Date:
        return "date";
    case Element::Data:
        return "data";
    case Element::True:
        return "true";
    case Element::False:
        return "false";
    }
    return {};
}

// Character references to any of these are white space, the only text a container may hold.
bool isAllBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), isBlank);
}

bool equalsIgnoringASCIICase(std::string_view text, std::string_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](char a, char b) {
               return (a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : a) == b;
           });
}

} // namespace

// The private members are defined inline, as members defined inside their class are: one
// defined otherwise may be replaced when the shared library loads, so the compiler would
// neither inline it nor call it directly, and a list's reading is these small functions.
// nextTag, which every tag goes through, has them inlined into it whole, as they were when the
// reader was one class private to its file.
bool XMLScanner::rootTag(Element& element, bool& empty) {
    if (atEnd() || *at_ != '<')
        return fail();
    return startTag(element, empty);
}

[[gnu::flatten]] bool XMLScanner::nextTag(Element open, Tag& tag) {
    for (;;) {
        skipBlanks();
        if (atEnd())
            return fail();
        if (*at_ == '&') {
            text_.clear();
            if (!reference(text_, false) || !isAllBlank(text_))
                return fail();
        } else if (*at_ != '<' || end_ - at_ < 2) {
            return fail();
        } else if (at_[1] == '/') {
            tag = {open, true, false, {}};
            return endTag(open);
        } else if (at_[1] != '!') {
            tag = {Element::Plist, false, false, {}};
            if (!startTag(tag.element, tag.empty))
                return false;
            return tag.empty || isContainer(tag.element) ||
                   (scalarText(tag.text) && endTag(tag.element));
        } else if (startsWith("<!--")) {
            if (!comment())
                return false;
        } else if (startsWith("<![CDATA[")) {
            text_.clear();
            if (!cdata(text_) || !isAllBlank(text_))
                return fail();
        } else {
            return fail();
        }
    }
}

inline bool XMLScanner::fail(XMLRefusal why) {
    refusal_ = why;
    return false;
}

inline bool XMLScanner::atEnd() const {
    return at_ == end_;
}

inline bool XMLScanner::startsWith(std::string_view text) const {
    return static_cast<std::size_t>(end_ - at_) >= text.size() &&
           std::memcmp(at_, text.data(), text.size()) == 0;
}

inline bool XMLScanner::consume(char c) {
    if (atEnd() || *at_ != c)
        return false;
    ++at_;
    return true;
}

inline std::size_t XMLScanner::skipBlanks() {
    const char* start = at_;
    while (!atEnd() && isBlank(*at_))
        ++at_;
    return static_cast<std::size_t>(at_ - start);
}

// The encoding, told by the first bytes as XML's appendix on it has them, then the XML
// declaration, and what may stand before the root element.
bool XMLScanner::prolog() {
    const auto* b = reinterpret_cast<const unsigned char*>(at_);
    if (end_ - at_ >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
        if (!convertFromUTF16(b[0] == 0xFE))
            return false;
    } else if (end_ - at_ >= 4) {
        // UTF-16 without its mark, UTF-32 and EBCDIC, which no writer of lists uses.
        const bool wide = (b[0] == 0 || b[1] == 0 || b[2] == 0 || b[3] == 0) &&
                          (b[0] == '<' || b[1] == '<' || b[2] == '<' || b[3] == '<');
        const bool ebcdic = b[0] == 0x4C && b[1] == 0x6F && b[2] == 0xA7 && b[3] == 0x94;
        if (wide || ebcdic)
            return fail(XMLRefusal::Encoding);
        if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            at_ += 3;
    }
    if (atEnd() || *at_ == '\0')
        return fail();
    if (startsWith("<?xml") && end_ - at_ > 5 && isBlank(at_[5]) && !declaration())
        return false;
    if (!misc())
        return false;
    if (startsWith("<!DOCTYPE") && (!documentType() || !misc()))
        return false;
    return true;
}

// Comments and white space; a processing instruction has no place in a list.
inline bool XMLScanner::misc() {
    for (;;) {
        skipBlanks();
        if (startsWith("<!--")) {
            if (!comment())
                return false;
        } else if (startsWith("<?")) {
            return fail();
        } else {
            return true;
        }
    }
}

// What may follow the root element: comments and white space, to the end. libxml2 took a
// NUL as the end and anything after it; this reader refuses it.
bool XMLScanner::epilogue() {
    if (!misc())
        return false;
    if (atEnd())
        return true;
    return fail(*at_ == '\0' ? XMLRefusal::AfterDocument : XMLRefusal::Malformed);
}

// Name S? '=' S? and the opening quote of a pseudo-attribute's value, which is returned.
inline bool XMLScanner::pseudoAttribute(std::string_view name, char& quote) {
    if (!startsWith(name))
        return false;
    at_ += name.size();
    skipBlanks();
    if (!consume('='))
        return fail();
    skipBlanks();
    if (atEnd() || (*at_ != '"' && *at_ != '\''))
        return fail();
    quote = *at_++;
    return true;
}

// <?xml version="1.x" encoding="..." standalone="..."?>, with the version required. The
// version may be any 1.x; the encoding must be UTF-8. As in libxml2, no space is needed
// between a UTF-8 encoding and the standalone declaration.
inline bool XMLScanner::declaration() {
    at_ += 5;
    skipBlanks();
    char quote = 0;
    if (!pseudoAttribute("version", quote))
        return fail();
    if (!startsWith("1."))
        return fail();
    at_ += 2;
    while (!atEnd() && *at_ >= '0' && *at_ <= '9')
        ++at_;
    if (!consume(quote))
        return fail();
    if (skipBlanks() == 0)
        return startsWith("?>") ? (at_ += 2, true) : fail();
    if (startsWith("encoding")) {
        bool converted = false;
        if (!encodingDeclaration(converted))
            return false;
        // A converted document needs the space before what follows.
        if (converted && skipBlanks() == 0)
            return startsWith("?>") ? (at_ += 2, true) : fail();
    }
    skipBlanks();
    if (startsWith("standalone") && !standaloneDeclaration())
        return false;
    skipBlanks();
    if (!startsWith("?>"))
        return fail();
    at_ += 2;
    return true;
}

// UTF-8 is read as it is; ISO-8859-1 and ASCII, which lists written by hand sometimes
// declare, are converted to it from here on. Any other encoding is refused.
inline bool XMLScanner::encodingDeclaration(bool& converted) {
    char quote = 0;
    if (!pseudoAttribute("encoding", quote))
        return false;
    const char* start = at_;
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (atEnd() || !letter(*at_))
        return fail();
    while (!atEnd() && (letter(*at_) || (*at_ >= '0' && *at_ <= '9') || *at_ == '.' ||
                        *at_ == '_' || *at_ == '-'))
        ++at_;
    const std::string_view name(start, static_cast<std::size_t>(at_ - start));
    if (!consume(quote))
        return fail();
    const bool utf16 =
        equalsIgnoringASCIICase(name, "UTF-16") || equalsIgnoringASCIICase(name, "UTF16");
    const bool utf8 =
        equalsIgnoringASCIICase(name, "UTF-8") || equalsIgnoringASCIICase(name, "UTF8");
    // A document in UTF-16 was converted by its mark, which wins over a declaration of
    // UTF-8 as libxml2 lets it; another encoding named there contradicts the mark.
    if (utf16Document_)
        return utf16 || utf8 || fail(XMLRefusal::Encoding);
    if (utf8)
        return true;
    converted = true;
    if (equalsIgnoringASCIICase(name, "ISO-8859-1") || equalsIgnoringASCIICase(name, "ISO-LATIN-1"))
        return convertFromLatin1();
    if (equalsIgnoringASCIICase(name, "ASCII") || equalsIgnoringASCIICase(name, "US-ASCII"))
        return std::all_of(at_, end_,
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
               fail();
    // UTF-16 named on bytes that read as 8-bit text contradicts itself.
    if (utf16)
        return fail();
    return fail(XMLRefusal::Encoding);
}

// The rest of the document, each byte a code point, as UTF-8 in a buffer of the reader's own,
// where the reading goes on.
inline bool XMLScanner::convertFromLatin1() {
    converted_.reserve(static_cast<std::size_t>(end_ - at_) * 2);
    for (const char* byte = at_; byte != end_; ++byte)
        platform::Unicode::appendUTF8(converted_, static_cast<unsigned char>(*byte));
    at_ = converted_.data();
    end_ = converted_.data() + converted_.size();
    return true;
}

// The document after its byte-order mark, in UTF-16 of that order, as UTF-8 in a buffer of
// the reader's own, where the reading goes on. Half a code unit at the end, or a surrogate
// without its pair, is no text.
inline bool XMLScanner::convertFromUTF16(bool bigEndian) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at_) + 2;
    const auto size = static_cast<std::size_t>(end_ - at_) - 2;
    if (size % 2 != 0)
        return fail(XMLRefusal::Encoding);
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bigEndian ? bytes[2 * i] << 8 | bytes[2 * i + 1]
                                                   : bytes[2 * i + 1] << 8 | bytes[2 * i]);
    auto text = platform::Unicode::utf8(units);
    if (!text)
        return fail(XMLRefusal::Encoding);
    converted_ = std::move(*text);
    at_ = converted_.data();
    end_ = converted_.data() + converted_.size();
    utf16Document_ = true;
    return true;
}

inline bool XMLScanner::standaloneDeclaration() {
    char quote = 0;
    if (!pseudoAttribute("standalone", quote))
        return false;
    if (startsWith("yes")) {
        standalone_ = true;
        at_ += 3;
    } else if (startsWith("no")) {
        at_ += 2;
    } else {
        return fail();
    }
    return consume(quote) || fail();
}

// <!DOCTYPE name (SYSTEM "uri" | PUBLIC "id" "uri")? [ ]? > with nothing declared: an
// internal subset of white space only. One that declares anything is refused, whatever it
// declares, so that no entity can be defined, let alone expand. The external subset is never
// loaded, but its presence makes an undeclared entity in an attribute no error (below).
inline bool XMLScanner::documentType() {
    at_ += 9;
    skipBlanks();
    std::string_view ignored;
    if (!name(ignored))
        return fail();
    skipBlanks();
    if (startsWith("SYSTEM")) {
        at_ += 6;
        if (skipBlanks() == 0 || !systemLiteral())
            return fail();
        externalSubset_ = true;
    } else if (startsWith("PUBLIC")) {
        at_ += 6;
        if (skipBlanks() == 0 || !publicLiteral() || skipBlanks() == 0 || !systemLiteral())
            return fail();
        externalSubset_ = true;
    }
    skipBlanks();
    if (consume('[')) {
        skipBlanks();
        if (!consume(']'))
            return fail(XMLRefusal::Declarations);
        skipBlanks();
    }
    return consume('>') || fail();
}

inline bool XMLScanner::systemLiteral() {
    if (atEnd() || (*at_ != '"' && *at_ != '\''))
        return false;
    const char quote = *at_++;
    while (!atEnd() && *at_ != quote) {
        const Character c = characterAt(at_, end_);
        if (c.length == 0)
            return false;
        at_ += c.length;
    }
    return consume(quote);
}

inline bool XMLScanner::publicLiteral() {
    static constexpr std::string_view kPunctuation = "-'()+,./:=?;!*#@$_% \r\n";
    if (atEnd() || (*at_ != '"' && *at_ != '\''))
        return false;
    const char quote = *at_++;
    const auto allowed = [&](char c) {
        return c != quote && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                              (c >= '0' && c <= '9') || kPunctuation.find(c) != kPunctuation.npos);
    };
    while (!atEnd() && allowed(*at_))
        ++at_;
    return consume(quote);
}

// A name, kept as a view of the input.
inline bool XMLScanner::name(std::string_view& found) {
    const char* start = at_;
    for (bool first = true; !atEnd(); first = false) {
        const Character c = characterAt(at_, end_);
        if (c.length == 0 || !(first ? isNameStart(c.value) : isNameCharacter(c.value)))
            break;
        at_ += c.length;
    }
    found = std::string_view(start, static_cast<std::size_t>(at_ - start));
    return !found.empty() && found.size() <= kMaxNameLength;
}

// <!-- ... -->, whose text may hold no "--" and is not kept.
inline bool XMLScanner::comment() {
    at_ += 4;
    while (!atEnd()) {
        if (*at_ == '-' && end_ - at_ >= 2 && at_[1] == '-') {
            if (end_ - at_ < 3 || at_[2] != '>')
                return fail();
            at_ += 3;
            return true;
        }
        const Character c = characterAt(at_, end_);
        if (c.length == 0)
            return fail();
        at_ += c.length;
    }
    return fail();
}

// <![CDATA[ ... ]]>, its text added as it stands but for line ends.
inline bool XMLScanner::cdata(std::string& text) {
    at_ += 9;
    while (!startsWith("]]>")) {
        if (atEnd() || !character(text))
            return fail();
    }
    at_ += 3;
    return true;
}

// One character of text, checked, with a carriage return and a line feed after it, or a
// carriage return alone, read as one line feed.
inline bool XMLScanner::character(std::string& text) {
    if (*at_ == '\r') {
        text.push_back('\n');
        ++at_;
        if (!atEnd() && *at_ == '\n')
            ++at_;
        return true;
    }
    const Character c = characterAt(at_, end_);
    if (c.length == 0)
        return false;
    text.append(at_, c.length);
    at_ += c.length;
    return true;
}

// Character data up to the next markup, where "]]>" may not stand.
inline bool XMLScanner::characterData(std::string& text) {
    while (!atEnd() && *at_ != '<' && *at_ != '&') {
        const char* run = at_;
        while (!atEnd() && kPlainText[static_cast<unsigned char>(*at_)])
            ++at_;
        text.append(run, at_);
        if (atEnd() || *at_ == '<' || *at_ == '&')
            break;
        if (startsWith("]]>"))
            return fail();
        if (*at_ == ']') {
            text.push_back(*at_++);
        } else if (!character(text)) {
            return fail();
        }
    }
    return true;
}

// &#N; or &#xH; as the character, which must be one XML can carry.
inline bool XMLScanner::characterReference(std::string& text) {
    at_ += 2;
    const bool hexadecimal = consume('x');
    const char* digits = at_;
    uint32_t value = 0;
    for (; !atEnd() && *at_ != ';'; ++at_) {
        const char c = *at_;
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<uint32_t>(c - '0');
        else if (hexadecimal && c >= 'a' && c <= 'f')
            digit = static_cast<uint32_t>(c - 'a' + 10);
        else if (hexadecimal && c >= 'A' && c <= 'F')
            digit = static_cast<uint32_t>(c - 'A' + 10);
        else
            return fail();
        value = std::min<uint32_t>(value * (hexadecimal ? 16 : 10) + digit, 0x110000);
    }
    if (atEnd() || at_ == digits || !isXMLCharacter(value))
        return fail();
    ++at_;
    platform::Unicode::appendUTF8(text, value);
    return true;
}

// A reference in text: a character reference or one of the five predefined entities. No
// other entity exists, since nothing may be declared. In an attribute's value, a reference
// to an undeclared entity is no error in a document with an external subset that is not
// standalone, and then reads as nothing, as XML has it.
inline bool XMLScanner::reference(std::string& text, bool inAttribute) {
    if (end_ - at_ >= 2 && at_[1] == '#')
        return characterReference(text);
    ++at_;
    std::string_view entity;
    if (!name(entity) || !consume(';'))
        return fail();
    static constexpr std::pair<std::string_view, char> kPredefined[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto& [known, c] : kPredefined) {
        if (entity == known) {
            text.push_back(c);
            return true;
        }
    }
    return (inAttribute && externalSubset_ && !standalone_) || fail();
}

// The value of <plist>'s version, which is checked and never kept.
inline bool XMLScanner::attributeValue() {
    if (atEnd() || (*at_ != '"' && *at_ != '\''))
        return fail();
    const char quote = *at_++;
    while (!atEnd() && *at_ != quote) {
        if (*at_ == '<')
            return fail();
        if (*at_ == '&') {
            if (!reference(text_, true))
                return false;
            continue;
        }
        const Character c = characterAt(at_, end_);
        if (c.length == 0)
            return fail();
        at_ += c.length;
    }
    return consume(quote) || fail();
}

// <name>, <name/> or, for <plist> alone, with a version attribute. Only the list's
// elements are known, and their names are lower-case letters alone: any other name fails.
inline bool XMLScanner::startTag(Element& element, bool& empty) {
    ++at_;
    const char* start = at_;
    while (!atEnd() && *at_ >= 'a' && *at_ <= 'z')
        ++at_;
    const auto named = elementNamed(std::string_view(start, static_cast<std::size_t>(at_ - start)));
    if (!named || atEnd() || !(isBlank(*at_) || *at_ == '>' || *at_ == '/'))
        return fail();
    element = *named;
    for (bool version = false;;) {
        const std::size_t blanks = skipBlanks();
        if (startsWith("/>")) {
            at_ += 2;
            empty = true;
            return true;
        }
        if (consume('>')) {
            empty = false;
            return true;
        }
        char quote = 0;
        if (blanks == 0 || version || element != Element::Plist ||
            !pseudoAttribute("version", quote))
            return fail();
        --at_;
        if (!attributeValue())
            return false;
        version = true;
    }
}

// </name S?>, which must close the element open.
inline bool XMLScanner::endTag(Element element) {
    const std::string_view expected = nameOf(element);
    at_ += 2;
    if (!startsWith(expected))
        return fail();
    at_ += expected.size();
    skipBlanks();
    return consume('>') || fail();
}

// it; no element or processing instruction may. The text is a view of the input when it
// came in one run with nothing to decode, as nearly all text does, else of the reader's
// buffer.
inline bool XMLScanner::scalarText(std::string_view& text) {
    const char* start = at_;
    while (!atEnd() && kPlainText[static_cast<unsigned char>(*at_)])
        ++at_;
    if (startsWith("</")) {
        text = std::string_view(start, static_cast<std::size_t>(at_ - start));
        return true;
    }
    text_.assign(start, at_);
    for (;;) {
        if (atEnd())
            return fail();
        if (*at_ == '&') {
            if (!reference(text_, false))
                return false;
        } else if (*at_ != '<') {
            if (!characterData(text_))
                return false;
        } else if (startsWith("</")) {
            break;
        } else if (startsWith("<!--")) {
            if (!comment())
                return false;
        } else if (startsWith("<![CDATA[")) {
            if (!cdata(text_))
                return false;
        } else {
            return fail();
        }
    }
    text = text_;
    return true;
}

} // namespace platform::PropertyList::detail
