#include <Foundation/PropertyListCodec.h>

#include <Foundation/Base64.h>
#include <Foundation/ISO8601.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyListXMLValues.h>
#include <Foundation/Unicode.h>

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

namespace PropertyList::detail {
namespace {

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

std::string serializeXML(const NSObject& root) {
    return XMLWriter().write(root);
}

std::optional<std::string> serializeXMLExactly(const NSObject& root) {
    XMLWriter writer;
    std::string list = writer.write(root);
    return writer.exact() ? std::optional(std::move(list)) : std::nullopt;
}

} // namespace PropertyList::detail
