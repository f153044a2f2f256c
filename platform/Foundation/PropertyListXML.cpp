#include <Foundation/PropertyListCodec.h>

#include <Foundation/Base64.h>
#include <Foundation/ISO8601.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/NumberText.h>
#include <Foundation/Unicode.h>

#include <Device/SystemLog.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>

namespace platform::PropertyList::detail {
namespace {

bool isXMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Decimal or, as Apple's reader also takes, 0x-prefixed hexadecimal, with an optional sign.
// Values past INT64_MAX up to UINT64_MAX read as unsigned; anything beyond is malformed.
id parseInteger(std::string_view text) {
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // Reading into an unsigned type refuses a second sign, and an empty text has no digits.
    if (error != std::errc() || end != text.data() + text.size()) {
        return nullptr;
    }
    constexpr uint64_t signBit = uint64_t{1} << 63;
    if (negative) {
        return magnitude <= signBit
                   ? NSNumber::numberWithLongLong(static_cast<int64_t>(0 - magnitude))
                   : nullptr;
    }
    return magnitude < signBit ? NSNumber::numberWithLongLong(static_cast<int64_t>(magnitude))
                               : NSNumber::numberWithUnsignedLongLong(magnitude);
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() &&
           std::equal(text.begin(), text.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
}

// A decimal real, or NaN and the infinities as the writers of lists spell them: "nan", "inf",
// "+infinity", "-infinity" and so on, in any case.
id parseReal(std::string_view text) {
    const std::size_t sign = text.starts_with('+') || text.starts_with('-') ? 1 : 0;
    const std::string_view word = text.substr(sign);
    const double direction = text.starts_with('-') ? -1.0 : 1.0;
    if (equalsIgnoringCase(word, "nan")) {
        return NSNumber::numberWithDouble(std::numeric_limits<double>::quiet_NaN());
    }
    if (equalsIgnoringCase(word, "inf") || equalsIgnoringCase(word, "infinity")) {
        return NSNumber::numberWithDouble(direction * std::numeric_limits<double>::infinity());
    }
    const std::size_t length = platform::NumberText::decimalRealLength(text);
    if (length == 0 || length != text.size()) {
        return nullptr;
    }
    return NSNumber::numberWithDouble(platform::NumberText::decimalRealValue(text));
}

// The elements of a list, by name.
enum class Element { Plist, Dict, Array, Key, String, Integer, Real, Date, Data, True, False };

std::optional<Element> elementNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Element> kNames[] = {
        {"key", Element::Key},     {"string", Element::String},   {"true", Element::True},
        {"false", Element::False}, {"integer", Element::Integer}, {"real", Element::Real},
        {"dict", Element::Dict},   {"array", Element::Array},     {"date", Element::Date},
        {"data", Element::Data},   {"plist", Element::Plist},
    };
    for (const auto& [known, element] : kNames) {
        if (name == known) {
            return element;
        }
    }
    return std::nullopt;
}

bool isContainer(Element element) {
    return element == Element::Dict || element == Element::Array;
}

// The value of an element that holds text alone, nothing when the text is malformed.
id scalarValue(Element element, std::string& text) {
    switch (element) {
    case Element::True:
    case Element::False:
        return text.empty() ? NSNumber::numberWithBool(element == Element::True) : nullptr;
    case Element::String:
        return NSString::stringWithString(std::move(text));
    case Element::Integer:
        return parseInteger(text);
    case Element::Real:
        return parseReal(text);
    case Element::Date: {
        const auto seconds = platform::ISO8601::parse(text);
        return seconds ? NSDate::dateWithTimeIntervalSinceReferenceDate(*seconds) : nullptr;
    }
    case Element::Data: {
        auto bytes = platform::Base64::decode(text);
        return bytes ? std::make_shared<NSData>(std::move(*bytes)) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Builds the list from libxml2's SAX2 events as they come, with no document tree in between.
// It accepts exactly the documents the tree would: one <plist> element with at most a version
// attribute and exactly one value; value elements bare (no attributes, no namespaces); text
// only inside text elements, white space and comments only between elements; no processing
// instructions, no entity references, and a document type that declares nothing. Anything
// else fails the whole list, and every event after that is ignored.
class XMLReader {
  public:
    explicit XMLReader(xmlParserCtxt& context) : context_(context) {}

    id result() const { return failed_ ? nullptr : result_; }

    void startElement(const xmlChar* localName, const xmlChar* prefix, const xmlChar* uri,
                      int namespaces, int attributes, const xmlChar** attributeFields) {
        if (failed_) {
            return;
        }
        // A prefix is either bound to a namespace or undeclared: both are refused.
        const auto element = elementNamed(reinterpret_cast<const char*>(localName));
        if (prefix != nullptr || uri != nullptr || namespaces != 0 || !element) {
            return fail();
        }
        if (open_.empty()) {
            return startPlist(*element, attributes, attributeFields);
        }
        if (scalar_ || attributes != 0 || !admits(open_.back(), *element)) {
            return fail();
        }
        if (!isContainer(*element)) {
            scalar_ = element;
            text_.clear();
            return;
        }
        // The depth of a value below <plist>, which is open_'s first entry.
        if (open_.size() - 1 >= kMaxDepth) {
            return fail();
        }
        open_.push_back({*element, {}, {}, {}});
    }

    void endElement() {
        if (failed_) {
            return;
        }
        if (scalar_) {
            const Element element = *scalar_;
            scalar_.reset();
            if (element == Element::Key) {
                open_.back().key = std::move(text_);
                return;
            }
            return add(scalarValue(element, text_));
        }
        if (open_.empty()) {
            return fail();
        }
        Container done = std::move(open_.back());
        open_.pop_back();
        switch (done.element) {
        case Element::Plist:
            return done.objects.size() == 1 ? void(result_ = std::move(done.objects.front()))
                                            : fail();
        case Element::Dict:
            // Writers store keys in order, so this is one pass of comparisons; a list out of
            // order is sorted once. A repeated key makes the list malformed.
            return done.key || !NSDictionary::sortEntries(done.entries)
                       ? fail()
                       : add(std::make_shared<NSDictionary>(NSDictionary::sorted,
                                                            std::move(done.entries)));
        default:
            return add(std::make_shared<NSArray>(std::move(done.objects)));
        }
    }

    void characters(const xmlChar* characters, int length) {
        if (failed_) {
            return;
        }
        const std::string_view text(reinterpret_cast<const char*>(characters),
                                    static_cast<std::size_t>(length));
        if (scalar_) {
            text_ += text;
        } else if (open_.empty() || !std::all_of(text.begin(), text.end(), isXMLSpace)) {
            fail();
        }
    }

    // An entity reference that libxml2 leaves unexpanded has no place in a list. One in an
    // attribute value comes before its element starts: that can only be <plist>'s version,
    // whose value is never looked at, so it is let pass as the value itself is.
    void reference() {
        if (!open_.empty()) {
            fail();
        }
    }

    // Comments are skipped anywhere but in the document type, which must declare nothing.
    void comment() {
        if (context_.inSubset != 0) {
            fail();
        }
    }

    void fail() { failed_ = true; }

  private:
    // An open <plist>, <dict> or <array>, with what has been read inside it so far.
    struct Container {
        Element element;
        std::vector<id> objects;        // an array's elements; the plist's one value
        NSDictionary::Storage entries;  // a dictionary's entries
        std::optional<std::string> key; // a dictionary's key, until its value is read
    };

    // The root: <plist> with no attribute but a version, after a document type that declares
    // nothing of its own, so that no entity can be defined, let alone expand.
    void startPlist(Element element, int attributes, const xmlChar** fields) {
        const xmlDoc* document = context_.myDoc;
        const bool declares = document != nullptr && document->intSubset != nullptr &&
                              document->intSubset->children != nullptr;
        if (element != Element::Plist || declares || !onlyVersion(attributes, fields)) {
            return fail();
        }
        open_.push_back({Element::Plist, {}, {}, {}});
    }

    // Each attribute comes as five fields: local name, prefix, namespace, value start and end.
    static bool onlyVersion(int attributes, const xmlChar** fields) {
        for (int i = 0; i < attributes; ++i) {
            const xmlChar* const* attribute = fields + 5 * i;
            if (attribute[1] != nullptr ||
                reinterpret_cast<const char*>(attribute[0]) != std::string_view("version")) {
                return false;
            }
        }
        return true;
    }

    // What may come next in a container: the plist holds one value, a dictionary alternates
    // keys and values, and a key is nowhere else.
    static bool admits(const Container& container, Element element) {
        switch (container.element) {
        case Element::Plist:
            return container.objects.empty() && element != Element::Key;
        case Element::Dict:
            return container.key ? element != Element::Key : element == Element::Key;
        default:
            return element != Element::Key;
        }
    }

    void add(id value) {
        if (value == nullptr) {
            return fail();
        }
        Container& container = open_.back();
        if (container.element != Element::Dict) {
            container.objects.push_back(std::move(value));
            return;
        }
        // Sorted, and checked for a repeated key, once the dictionary ends.
        container.entries.emplace_back(std::move(*container.key), std::move(value));
        container.key.reset();
    }

    xmlParserCtxt& context_;
    std::vector<Container> open_;
    std::optional<Element> scalar_; // the text element open in the innermost container
    std::string text_;              // its text so far
    id result_;
    bool failed_ = false;
};

// libxml2 hands every callback the parser context. The reader hangs off it; a context without
// one is the inner parse of an entity's text, which only a document type that declares
// something can set off, and that document has failed already.
XMLReader* readerOf(void* context) {
    return static_cast<XMLReader*>(static_cast<xmlParserCtxt*>(context)->_private);
}

void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                    const xmlChar* uri, int namespaces, const xmlChar**, int attributes, int,
                    const xmlChar** attributeFields) {
    if (XMLReader* reader = readerOf(context)) {
        reader->startElement(localName, prefix, uri, namespaces, attributes, attributeFields);
    }
}

void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    if (XMLReader* reader = readerOf(context)) {
        reader->endElement();
    }
}

void onCharacters(void* context, const xmlChar* characters, int length) {
    if (XMLReader* reader = readerOf(context)) {
        reader->characters(characters, length);
    }
}

void onComment(void* context, const xmlChar*) {
    if (XMLReader* reader = readerOf(context)) {
        reader->comment();
    }
}

// Processing instructions have no place in a list.
void onProcessingInstruction(void* context, const xmlChar*, const xmlChar*) {
    if (XMLReader* reader = readerOf(context)) {
        reader->fail();
    }
}

void onReference(void* context, const xmlChar*) {
    if (XMLReader* reader = readerOf(context)) {
        reader->reference();
    }
}

// libxml2's own SAX2 handlers for the document and its document type, so that a document type
// is taken in exactly as libxml2 takes it in for a tree, and the reader's for the content.
xmlSAXHandler readerHandler() {
    xmlSAXHandler handler{};
    xmlSAXVersion(&handler, 2);
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    handler.startElementNs = onStartElement;
    handler.endElementNs = onEndElement;
    handler.characters = onCharacters;
    handler.ignorableWhitespace = onCharacters;
    handler.cdataBlock = onCharacters;
    handler.comment = onComment;
    handler.processingInstruction = onProcessingInstruction;
    handler.reference = onReference;
    // Never load an external document type, whatever the options.
    handler.externalSubset = nullptr;
    return handler;
}

struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// libxml2 initialises its globals on first use, which is not safe from two threads at once.
// What libxml2 says outside any parser's own error handler (a failed encoding conversion, for
// one), which the parse options cannot silence: gathered into lines for the device's log, so
// that none of it reaches the reading process's standard error.
void logLibXMLMessage(void*, const char* format, ...) {
    thread_local std::string line;
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    line.append(text, std::min(static_cast<std::size_t>(length), sizeof text - 1));
    for (std::size_t end; (end = line.find('\n')) != std::string::npos; line.erase(0, end + 1))
        platform::SystemLog::write("libxml2: " + line.substr(0, end));
}

void initialiseLibXML() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
    // The handler is libxml2's per thread.
    thread_local const bool routed = [] {
        xmlSetGenericErrorFunc(nullptr, logLibXMLMessage);
        return true;
    }();
    (void)routed;
}

// Characters that XML 1.0 can carry; any other makes a string that no XML list can hold.
bool isXMLCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || c >= 0x10000;
}

// The text escaped for an element's content; nothing when XML cannot carry it. A carriage return
// is written as a reference, since a reader turns a literal one into a line feed.
std::optional<std::string> escaped(std::string_view text) {
    const auto codePoints = platform::Unicode::codePoints(text);
    if (!codePoints || !std::all_of(codePoints->begin(), codePoints->end(), isXMLCharacter)) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\r':
            out += "&#13;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

// The shortest text that reads back as the same double.
std::string formatReal(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string formatInteger(const NSNumber& number) {
    return number.kind() == NSNumber::Kind::Unsigned
               ? std::to_string(number.unsignedLongLongValue())
               : std::to_string(number.longLongValue());
}

// Whether the text a real or a date is written as reads back as the very same bits: not so for
// a NaN with a sign or payload of its own, nor for a date with a fraction of a second.
bool realReadsBack(double value) {
    const id read = parseReal(formatReal(value));
    return read != nullptr &&
           std::bit_cast<uint64_t>(read->doubleValue()) == std::bit_cast<uint64_t>(value);
}

bool dateReadsBack(double seconds) {
    const auto text = platform::ISO8601::format(seconds);
    const auto read = text ? platform::ISO8601::parse(*text) : std::nullopt;
    return read && std::bit_cast<uint64_t>(*read) == std::bit_cast<uint64_t>(seconds);
}

class XMLWriter {
  public:
    // Whether the list written holds every value of the root exactly as it is.
    bool exact() const { return exact_; }

    std::string write(const NSObject& root) {
        if (!admits(root)) {
            exact_ = false;
            return {};
        }
        out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        writeValue(root, 0);
        out_ += "</plist>\n";
        return std::move(out_);
    }

  private:
    bool admits(const NSObject& object) const {
        switch (valueKind(object)) {
        case ValueKind::String:
            return escaped(static_cast<const NSString&>(object).UTF8String()).has_value();
        case ValueKind::Date:
            return platform::ISO8601::format(
                       static_cast<const NSDate&>(object).timeIntervalSinceReferenceDate())
                .has_value();
        case ValueKind::Array:
        case ValueKind::Dictionary:
            return path_.admits(object);
        case ValueKind::Other:
            return false;
        default:
            return true;
        }
    }

    void line(std::size_t indent, std::string_view text) {
        out_.append(indent, '\t');
        out_ += text;
        out_ += '\n';
    }

    void element(std::size_t indent, std::string_view name, std::string_view text) {
        line(indent,
             "<" + std::string(name) + ">" + std::string(text) + "</" + std::string(name) + ">");
    }

    void writeValue(const NSObject& object, std::size_t indent) {
        switch (valueKind(object)) {
        case ValueKind::Boolean:
            line(indent, object.boolValue() ? "<true/>" : "<false/>");
            break;
        case ValueKind::Integer:
            element(indent, "integer", formatInteger(static_cast<const NSNumber&>(object)));
            break;
        case ValueKind::Real:
            exact_ = exact_ && realReadsBack(object.doubleValue());
            element(indent, "real", formatReal(object.doubleValue()));
            break;
        case ValueKind::String:
            element(indent, "string", *escaped(static_cast<const NSString&>(object).UTF8String()));
            break;
        case ValueKind::Date: {
            const double seconds =
                static_cast<const NSDate&>(object).timeIntervalSinceReferenceDate();
            exact_ = exact_ && dateReadsBack(seconds);
            element(indent, "date", *platform::ISO8601::format(seconds));
            break;
        }
        case ValueKind::Data:
            element(indent, "data",
                    platform::Base64::encode(static_cast<const NSData&>(object).bytes()));
            break;
        case ValueKind::Array:
            writeArray(static_cast<const NSArray&>(object), indent);
            break;
        case ValueKind::Dictionary:
            writeDictionary(static_cast<const NSDictionary&>(object), indent);
            break;
        case ValueKind::Other:
            break;
        }
    }

    void writeArray(const NSArray& array, std::size_t indent) {
        std::vector<const NSObject*> elements;
        path_.enter(array);
        for (const id& element : array.objects()) {
            if (element != nullptr && admits(*element)) {
                elements.push_back(element.get());
            } else {
                exact_ = false;
            }
        }
        if (elements.empty()) {
            path_.leave();
            line(indent, "<array/>");
            return;
        }
        line(indent, "<array>");
        for (const NSObject* element : elements) {
            writeValue(*element, indent + 1);
        }
        path_.leave();
        line(indent, "</array>");
    }

    void writeDictionary(const NSDictionary& dictionary, std::size_t indent) {
        std::vector<std::pair<std::string, const NSObject*>> entries;
        path_.enter(dictionary);
        for (const auto& [key, value] : dictionary.entries()) {
            auto escapedKey = escaped(key);
            if (value != nullptr && escapedKey && admits(*value)) {
                entries.emplace_back(std::move(*escapedKey), value.get());
            } else {
                exact_ = false;
            }
        }
        if (entries.empty()) {
            path_.leave();
            line(indent, "<dict/>");
            return;
        }
        line(indent, "<dict>");
        for (const auto& [key, value] : entries) {
            element(indent + 1, "key", key);
            writeValue(*value, indent + 1);
        }
        path_.leave();
        line(indent, "</dict>");
    }

    std::string out_;
    ContainerPath path_;
    bool exact_ = true;
};

} // namespace

id parseXML(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    initialiseLibXML();
    const std::unique_ptr<xmlParserCtxt, ContextDeleter> context(
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size())));
    if (context == nullptr) {
        return nullptr;
    }
    *context->sax = readerHandler();
    // No network, no DTD loading and no entity substitution: a list is read from its own bytes
    // alone, and an entity reference reaches the reader, which refuses it.
    constexpr int options =
        XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlCtxtUseOptions(context.get(), options);
    XMLReader reader(*context);
    context->_private = &reader;
    xmlParseDocument(context.get());
    context->_private = nullptr;
    // The document libxml2's handlers made holds the document type alone.
    xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    if (!context->wellFormed || !context->nsWellFormed) {
        return nullptr;
    }
    return reader.result();
}

std::string serializeXML(const NSObject& root) {
    return XMLWriter().write(root);
}

std::optional<std::string> serializeXMLExactly(const NSObject& root) {
    XMLWriter writer;
    std::string list = writer.write(root);
    return writer.exact() ? std::optional(std::move(list)) : std::nullopt;
}

} // namespace platform::PropertyList::detail
