// The codec's XML reader against the reader on libxml2 it replaced, and the XML tokenizers a
// reader could stand on, each timed on the settings file against libxml2's SAX2 tokenizer as
// the old reader drove it, in the same iterations. Each tokenizer only tokenizes and touches
// every piece of text it hands out, building no value, so that what differs is the tokenizer
// alone.
#include "BenchDevice.h"
#include "Benchmarks.h"
#include "Interleaved.h"

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <LibXMLPropertyListReader.h>

#include <expat.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <pugixml.hpp>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {
namespace {

// What a tokenizer handed out: enough to keep its work from being optimised away, and to check
// that each saw the whole document.
struct Tally {
    std::size_t elements = 0;
    std::size_t text = 0;
};

void onStartElementNs(void* context, const xmlChar*, const xmlChar*, const xmlChar*, int,
                      const xmlChar**, int, int, const xmlChar**) {
    ++static_cast<Tally*>(static_cast<xmlParserCtxt*>(context)->_private)->elements;
}

void onEndElementNs(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void onLibXMLText(void* context, const xmlChar*, int length) {
    static_cast<Tally*>(static_cast<xmlParserCtxt*>(context)->_private)->text +=
        static_cast<std::size_t>(length);
}

// libxml2 as the list reader sets it up: SAX2 with libxml2's own document-type handlers, no
// network, no entity substitution, errors silenced.
Tally libxml2Tokens(const std::string& bytes) {
    Tally tally;
    xmlParserCtxt* context =
        xmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
    xmlSAXVersion(context->sax, 2);
    context->sax->startElementNs = onStartElementNs;
    context->sax->endElementNs = onEndElementNs;
    context->sax->characters = onLibXMLText;
    context->sax->ignorableWhitespace = onLibXMLText;
    context->sax->externalSubset = nullptr;
    xmlCtxtUseOptions(context, XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                                   XML_PARSE_NOWARNING);
    context->_private = &tally;
    xmlParseDocument(context);
    xmlFreeDoc(context->myDoc);
    context->myDoc = nullptr;
    xmlFreeParserCtxt(context);
    return tally;
}

void onExpatStart(void* data, const XML_Char*, const XML_Char**) {
    ++static_cast<Tally*>(data)->elements;
}

void onExpatEnd(void*, const XML_Char*) {}

void onExpatText(void* data, const XML_Char*, int length) {
    static_cast<Tally*>(data)->text += static_cast<std::size_t>(length);
}

// Expat without namespace processing, a fresh parser per document as a reader would make one.
Tally expatTokens(const std::string& bytes) {
    Tally tally;
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &tally);
    XML_SetElementHandler(parser, onExpatStart, onExpatEnd);
    XML_SetCharacterDataHandler(parser, onExpatText);
    XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1);
    XML_ParserFree(parser);
    return tally;
}

void walk(const pugi::xml_node& node, Tally& tally) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element) {
            ++tally.elements;
            walk(child, tally);
        } else if (child.type() == pugi::node_pcdata) {
            tally.text += std::char_traits<char>::length(child.value());
        }
    }
}

// pugixml's tree of the document, copied from the bytes (the reader's buffer must stay as it
// was read), with the document type kept as a node so that a reader could refuse one that
// declares something; then a walk over it.
Tally pugixmlTokens(const std::string& bytes) {
    Tally tally;
    pugi::xml_document document;
    document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype,
                         pugi::encoding_utf8);
    walk(document, tally);
    return tally;
}

// The least a list reader on pugixml would do, for the settings file: the document checked to be
// ASCII (a reader would check UTF-8 and XML's characters here, since pugixml checks neither),
// the tree, and the values built from it with the depth bounded. It leaves out what the reader
// would have to add to refuse what libxml2 refuses today (unknown entity references, which
// pugixml keeps as text; a second root; a repeated attribute; text and markup that XML forbids),
// so it is the most a reader on pugixml could gain.
bool isASCII(const std::string& bytes) {
    uint64_t bits = 0;
    std::size_t at = 0;
    for (; bytes.size() - at >= sizeof bits; at += sizeof bits) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        bits |= word;
    }
    for (; at < bytes.size(); ++at)
        bits |= static_cast<unsigned char>(bytes[at]);
    return (bits & 0x8080808080808080) == 0;
}

id pugixmlValue(const pugi::xml_node& node, std::size_t depth) {
    const std::string_view name = node.name();
    if (name == "true" || name == "false")
        return NSNumber::numberWithBool(name == "true");
    if (name == "string")
        return NSString::stringWithString(node.child_value());
    if (name == "integer") {
        const std::string_view text = node.child_value();
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size()
                   ? NSNumber::numberWithLongLong(value)
                   : nullptr;
    }
    if (name == "real") {
        const std::string_view text = node.child_value();
        double value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size()
                   ? NSNumber::numberWithDouble(value)
                   : nullptr;
    }
    if (depth >= 128)
        return nullptr;
    if (name == "array") {
        std::vector<id> objects;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            id object = pugixmlValue(child, depth + 1);
            if (!object)
                return nullptr;
            objects.push_back(std::move(object));
        }
        return std::make_shared<NSArray>(std::move(objects));
    }
    if (name != "dict")
        return nullptr;
    NSDictionary::Storage entries;
    for (pugi::xml_node key = node.first_child(); key; key = key.next_sibling()) {
        const pugi::xml_node value = key.next_sibling();
        if (std::string_view(key.name()) != "key" || !value)
            return nullptr;
        id object = pugixmlValue(value, depth + 1);
        if (!object)
            return nullptr;
        entries.emplace_back(key.child_value(), std::move(object));
        key = value;
    }
    NSDictionary::sortEntries(entries);
    return std::make_shared<NSDictionary>(NSDictionary::sorted, std::move(entries));
}

id pugixmlList(const std::string& bytes) {
    if (!isASCII(bytes))
        return nullptr;
    pugi::xml_document document;
    constexpr unsigned options =
        pugi::parse_default | pugi::parse_doctype | pugi::parse_pi | pugi::parse_ws_pcdata_single;
    if (!document.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_utf8))
        return nullptr;
    const pugi::xml_node doctype = document.first_child();
    if (doctype.type() == pugi::node_doctype && std::strchr(doctype.value(), '[') != nullptr)
        return nullptr;
    const pugi::xml_node plist = document.document_element();
    const pugi::xml_node value = plist.first_child();
    if (std::string_view(plist.name()) != "plist" || !value || value.next_sibling())
        return nullptr;
    return pugixmlValue(value, 0);
}

struct Tokenizer {
    const char* name;
    Tally (*tokens)(const std::string&);
};

void tokenizerAgainstLibXML(benchmark::State& state, Tokenizer tokenizer, int listed) {
    const std::string bytes = settingsBytes(platform::PropertyList::Format::XML, listed);
    const Tally expected = libxml2Tokens(bytes);
    if (tokenizer.tokens(bytes).elements != expected.elements) {
        std::fprintf(stderr, "%s did not see every element\n", tokenizer.name);
        std::exit(1);
    }
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure([&] { benchmark::DoNotOptimize(libxml2Tokens(bytes)); },
                       [&] { benchmark::DoNotOptimize(tokenizer.tokens(bytes)); });
    timing.report();
}

// The codec's reader against the reader on libxml2 it replaced, building the same values.
void readerAgainstLibXML(benchmark::State& state, int listed) {
    const std::string bytes = settingsBytes(platform::PropertyList::Format::XML, listed);
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure(
            [&] {
                benchmark::DoNotOptimize(platform::PropertyList::oracle::parseXMLWithLibXML(bytes));
            },
            [&] { benchmark::DoNotOptimize(platform::PropertyList::parse(bytes)); });
    timing.report();
}

// The least a reader on pugixml would cost, against the list reader as it is.
void pugixmlReaderAgainstReader(benchmark::State& state, int listed) {
    const std::string bytes = settingsBytes(platform::PropertyList::Format::XML, listed);
    if (!pugixmlList(bytes) ||
        !pugixmlList(bytes)->isEqual(*platform::PropertyList::parse(bytes))) {
        std::fprintf(stderr, "the pugixml reader did not read the settings file\n");
        std::exit(1);
    }
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure([&] { benchmark::DoNotOptimize(platform::PropertyList::parse(bytes)); },
                       [&] { benchmark::DoNotOptimize(pugixmlList(bytes)); });
    timing.report();
}

} // namespace

void addXMLReaderBenchmarks(BenchTable& table) {
    xmlInitParser();
    for (int listed : {10, 100, 1000}) {
        const std::string size = std::to_string(listed);
        table.add("xml/reader/" + size,
                  "the list reader on the XML settings file with " + size +
                      " \"HVDisable-\" keys; floor: the reader on libxml2 it replaced",
                  Unit::Microseconds, {},
                  [listed](benchmark::State& state) { readerAgainstLibXML(state, listed); });
        for (Tokenizer tokenizer :
             {Tokenizer{"expat", expatTokens}, Tokenizer{"pugixml", pugixmlTokens}}) {
            table.add(std::string("xml/tokens/") + tokenizer.name + "/" + size,
                      std::string(tokenizer.name) +
                          "'s tokens of the same file; floor: " + "libxml2's SAX2 tokens alone",
                      Unit::Microseconds, {}, [tokenizer, listed](benchmark::State& state) {
                          tokenizerAgainstLibXML(state, tokenizer, listed);
                      });
        }
        table.add("xml/reader-on-pugixml/" + size,
                  "the least a list reader on pugixml would cost on the same file; floor: the "
                  "list reader",
                  Unit::Microseconds, {},
                  [listed](benchmark::State& state) { pugixmlReaderAgainstReader(state, listed); });
    }
}

} // namespace bench
