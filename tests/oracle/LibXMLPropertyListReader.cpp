// The XML list reader on libxml2's SAX2 tokenizer, which the product's own reader replaced. It
// stays as the reference that reader is checked against, in the tests and the fuzzer: for any
// bytes, both give the same value to the bit, or both refuse.
#include <LibXMLPropertyListReader.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyListCodec.h>
#include <Foundation/PropertyListXMLValues.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::PropertyList::oracle {
namespace {

using namespace PropertyList::detail;

bool isXMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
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
            // order is sorted once, and of a repeated key the value given last is kept.
            if (done.key) {
                return fail();
            }
            NSDictionary::sortEntries(done.entries);
            return add(
                std::make_shared<NSDictionary>(NSDictionary::sorted, std::move(done.entries)));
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
        // Sorted, a repeated key's last value kept, once the dictionary ends.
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
// What it says outside any parser's own error handler, which the parse options cannot silence,
// is dropped: a refusal is all a caller learns.
void ignoreLibXMLMessage(void*, const char*, ...) {}

void initialiseLibXML() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
    // The handler is libxml2's per thread.
    thread_local const bool routed = [] {
        xmlSetGenericErrorFunc(nullptr, ignoreLibXMLMessage);
        return true;
    }();
    (void)routed;
}

} // namespace

id parseXMLWithLibXML(std::string_view bytes) {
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

} // namespace platform::PropertyList::oracle
