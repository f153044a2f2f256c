/*
 * Writes a property-list value as indented XML, and can say whether that text loses anything.
 * XMLWriter asks admits about a value before writing it and leaves out what is refused. visit then
 * hands the admitted value to ValueLines, which writes scalars itself and sends containers on to
 * writeArray or writeDictionary, and these come back to writeValue for what they hold. All of them
 * share the output text, the path of open containers and the exactness flag, which starts true and
 * only ever falls.
 */
#include <Foundation/PropertyListCodec.h>

#include <Foundation/Base64.h>
#include <Foundation/ISO8601.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyListVisitor.h>
#include <Foundation/PropertyListXMLValues.h>
#include <Foundation/Unicode.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::PropertyList::detail {
namespace {

// The text escaped for an element's content; nothing when XML cannot carry it. A carriage return
// is written as a reference, since a reader turns a literal one into a line feed.
std::optional<std::string> escaped(std::string_view text) {
    const auto codePoints = platform::Unicode::codePoints(text);
    if (!codePoints || !std::all_of(codePoints->begin(), codePoints->end(), isXMLCharacter)) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size());
    // Working on bytes is enough: the characters replaced are ASCII, and no byte of a longer UTF-8
    // sequence is below 0x80.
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
    // The longest shortest form, such as -2.2250738585072014e-308, takes 24 characters, so the
    // buffer cannot run out and the error code goes unchecked.
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Whether the text a real or a date is written as reads back as the very same bits: not so for
// a NaN with a sign or payload of its own, nor for a date with a fraction of a second.
bool realReadsBack(double value) {
    const id read = parseReal(formatReal(value));
    // Bits are compared since == would take -0.0 for 0.0 and would never match a NaN.
    return read != nullptr &&
           std::bit_cast<uint64_t>(read->doubleValue()) == std::bit_cast<uint64_t>(value);
}

bool dateReadsBack(double seconds) {
    const auto text = platform::ISO8601::format(seconds);
    const auto read = text ? platform::ISO8601::parse(*text) : std::nullopt;
    return read && std::bit_cast<uint64_t>(*read) == std::bit_cast<uint64_t>(seconds);
}

// Good for one list: write moves the text out, and a flag once false stays false for later writes.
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
    // Must say yes before writeValue is called: the string and date members dereference their
    // optional unchecked, relying on this same test having passed. A container is tested against
    // the path before it enters it.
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

    // The text goes in as it is, so whatever could hold markup must be escaped by the caller.
    void element(std::size_t indent, std::string_view name, std::string_view text) {
        line(indent,
             "<" + std::string(name) + ">" + std::string(text) + "</" + std::string(name) + ">");
    }

    // One value's lines at its indentation.
    struct ValueLines {
        XMLWriter& writer;
        std::size_t indent;

        void boolean(bool value) { writer.line(indent, value ? "<true/>" : "<false/>"); }
        void integer(int64_t value) { writer.element(indent, "integer", std::to_string(value)); }
        void unsignedInteger(uint64_t value) {
            writer.element(indent, "integer", std::to_string(value));
        }
        void real(double value) {
            writer.exact_ = writer.exact_ && realReadsBack(value);
            writer.element(indent, "real", formatReal(value));
        }
        void string(const std::string& text) { writer.element(indent, "string", *escaped(text)); }
        void date(double seconds) {
            writer.exact_ = writer.exact_ && dateReadsBack(seconds);
            writer.element(indent, "date", *platform::ISO8601::format(seconds));
        }
        void data(const std::string& bytes) {
            writer.element(indent, "data", platform::Base64::encode(bytes));
        }
        void array(const NSArray& array) { writer.writeArray(array, indent); }
        void dictionary(const NSDictionary& dictionary) {
            writer.writeDictionary(dictionary, indent);
        }
        // Not reached from this writer, since admits refuses such objects first.
        void other(const NSObject&) {}
    };

    void writeValue(const NSObject& object, std::size_t indent) {
        visit(object, ValueLines{*this, indent});
    }

    void writeArray(const NSArray& array, std::size_t indent) {
        std::vector<const NSObject*> elements;
        // Entered before its elements are tested, so an array that holds itself is refused as its
        // own element. With 128 containers on the path a further one is refused too, while scalars
        // still pass.
        path_.enter(array);
        for (const id& element : array.objects()) {
            if (element != nullptr && admits(*element)) {
                elements.push_back(element.get());
            } else {
                exact_ = false;
            }
        }
        // Gathering first lets an array whose elements were all left out take the empty form too.
        if (elements.empty()) {
            path_.leave();
            line(indent, "<array/>");
            return;
        }
        line(indent, "<array>");
        for (const NSObject* element : elements) {
            // Each call leaves the path as it found it, so the answers admits gave while gathering
            // still hold here, and one object standing twice among siblings is written twice.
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
            // Key and value stand or fall together, so that the keys and values written stay in
            // turn.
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
            // The key was escaped while gathering; a second pass would escape its ampersands
            // again.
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

// The flag means something only after write has run. A refused root clears it too, so the empty
// string never passes for a list.
std::optional<std::string> serializeXMLExactly(const NSObject& root) {
    XMLWriter writer;
    std::string list = writer.write(root);
    return writer.exact() ? std::optional(std::move(list)) : std::nullopt;
}

} // namespace platform::PropertyList::detail
