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

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace PropertyList::detail {
namespace {

bool isXMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view contentOf(const xmlNode* node) {
    const auto* content = reinterpret_cast<const char*>(node->content);
    return content == nullptr ? std::string_view() : std::string_view(content);
}

bool isElement(const xmlNode* node, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
           reinterpret_cast<const char*>(node->name) == name;
}

// Value elements carry no attributes and declare no namespaces.
bool isBare(const xmlNode* element) {
    return element->properties == nullptr && element->nsDef == nullptr;
}

// The text of an element that holds text alone; comments are skipped. An element, an entity
// reference or anything else inside makes it malformed.
std::optional<std::string> textOf(const xmlNode* element) {
    std::string text;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            text += contentOf(child);
        } else if (child->type != XML_COMMENT_NODE) {
            return std::nullopt;
        }
    }
    return text;
}

// The elements inside a container, with white space and comments between them.
std::optional<std::vector<const xmlNode*>> elementsOf(const xmlNode* container) {
    std::vector<const xmlNode*> elements;
    for (const xmlNode* child = container->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            elements.push_back(child);
        } else if (child->type == XML_TEXT_NODE) {
            const std::string_view text = contentOf(child);
            if (!std::all_of(text.begin(), text.end(), isXMLSpace)) {
                return std::nullopt;
            }
        } else if (child->type != XML_COMMENT_NODE) {
            return std::nullopt;
        }
    }
    return elements;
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

class XMLReader {
  public:
    id read(const xmlDoc& document) const {
        const xmlNode* plist = rootElement(document);
        if (plist == nullptr) {
            return nullptr;
        }
        const auto elements = elementsOf(plist);
        if (!elements || elements->size() != 1) {
            return nullptr;
        }
        return readValue(elements->front(), 0);
    }

  private:
    // The <plist> element, the document's only element. A document type may name Apple's DTD
    // but declare nothing of its own: no entities, so none can expand.
    static const xmlNode* rootElement(const xmlDoc& document) {
        if (document.intSubset != nullptr && document.intSubset->children != nullptr) {
            return nullptr;
        }
        const xmlNode* root = nullptr;
        for (const xmlNode* child = document.children; child != nullptr; child = child->next) {
            if (child->type == XML_ELEMENT_NODE) {
                if (root != nullptr) {
                    return nullptr;
                }
                root = child;
            } else if (child->type != XML_DTD_NODE && child->type != XML_COMMENT_NODE) {
                return nullptr;
            }
        }
        return root != nullptr && isElement(root, "plist") && hasOnlyVersion(root) ? root : nullptr;
    }

    static bool hasOnlyVersion(const xmlNode* plist) {
        for (const xmlAttr* attribute = plist->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns != nullptr ||
                reinterpret_cast<const char*>(attribute->name) != std::string_view("version")) {
                return false;
            }
        }
        return plist->nsDef == nullptr;
    }

    id readValue(const xmlNode* element, std::size_t depth) const {
        if (!isBare(element)) {
            return nullptr;
        }
        if (isElement(element, "dict") || isElement(element, "array")) {
            if (depth >= kMaxDepth) {
                return nullptr;
            }
            return isElement(element, "dict") ? readDictionary(element, depth)
                                              : readArray(element, depth);
        }
        if (isElement(element, "true") || isElement(element, "false")) {
            const auto text = textOf(element);
            return text && text->empty() ? NSNumber::numberWithBool(isElement(element, "true"))
                                         : nullptr;
        }
        const auto text = textOf(element);
        return text ? readScalar(element, *text) : nullptr;
    }

    static id readScalar(const xmlNode* element, const std::string& text) {
        if (isElement(element, "string")) {
            return NSString::stringWithString(text);
        }
        if (isElement(element, "integer")) {
            return parseInteger(text);
        }
        if (isElement(element, "real")) {
            return parseReal(text);
        }
        if (isElement(element, "date")) {
            const auto seconds = platform::ISO8601::parse(text);
            return seconds ? NSDate::dateWithTimeIntervalSinceReferenceDate(*seconds) : nullptr;
        }
        if (isElement(element, "data")) {
            auto bytes = platform::Base64::decode(text);
            return bytes ? std::make_shared<NSData>(std::move(*bytes)) : nullptr;
        }
        return nullptr;
    }

    id readArray(const xmlNode* array, std::size_t depth) const {
        const auto elements = elementsOf(array);
        if (!elements) {
            return nullptr;
        }
        std::vector<id> objects;
        objects.reserve(elements->size());
        for (const xmlNode* element : *elements) {
            id object = readValue(element, depth + 1);
            if (object == nullptr) {
                return nullptr;
            }
            objects.push_back(std::move(object));
        }
        return std::make_shared<NSArray>(std::move(objects));
    }

    // <key> elements, each followed by its value; a key may appear once.
    id readDictionary(const xmlNode* dictionary, std::size_t depth) const {
        const auto elements = elementsOf(dictionary);
        if (!elements || elements->size() % 2 != 0) {
            return nullptr;
        }
        NSDictionary::Storage entries;
        for (std::size_t i = 0; i < elements->size(); i += 2) {
            const xmlNode* keyElement = (*elements)[i];
            auto key = isElement(keyElement, "key") && isBare(keyElement) ? textOf(keyElement)
                                                                          : std::nullopt;
            id value = key ? readValue((*elements)[i + 1], depth + 1) : nullptr;
            // Writers store keys in order, so each new key goes at the end: a hint there
            // spares the comparisons of a search. A repeated key leaves the size as it was.
            const std::size_t before = entries.size();
            if (value != nullptr)
                entries.emplace_hint(entries.end(), std::move(*key), std::move(value));
            if (entries.size() == before) {
                return nullptr;
            }
        }
        return std::make_shared<NSDictionary>(std::move(entries));
    }
};

struct DocumentDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct ContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};

// libxml2 initialises its globals on first use, which is not safe from two threads at once.
void initialiseLibXML() {
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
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

class XMLWriter {
  public:
    std::string write(const NSObject& root) {
        if (!admits(root)) {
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
            element(indent, "real", formatReal(object.doubleValue()));
            break;
        case ValueKind::String:
            element(indent, "string", *escaped(static_cast<const NSString&>(object).UTF8String()));
            break;
        case ValueKind::Date:
            element(indent, "date",
                    *platform::ISO8601::format(
                        static_cast<const NSDate&>(object).timeIntervalSinceReferenceDate()));
            break;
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
};

} // namespace

id parseXML(std::string_view bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return nullptr;
    }
    initialiseLibXML();
    // No network, no DTD loading and no entity substitution: a list is read from its own bytes
    // alone, and an entity reference is left in the tree, where the reader refuses it.
    constexpr int options =
        XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    const std::unique_ptr<xmlParserCtxt, ContextDeleter> context(xmlNewParserCtxt());
    if (context == nullptr) {
        return nullptr;
    }
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(xmlCtxtReadMemory(
        context.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    if (document == nullptr || !context->wellFormed || !context->nsWellFormed) {
        return nullptr;
    }
    return XMLReader().read(*document);
}

std::string serializeXML(const NSObject& root) {
    return XMLWriter().write(root);
}

} // namespace PropertyList::detail
