#include <matrix/MarkupText.h>

#include <support/JSONText.h>

#include <nlohmann/json.hpp>

namespace sim {
namespace {

// The text with the bytes that are not UTF-8 replaced, as JSON text replaces them.
std::string validUTF8(const std::string& text) {
    return nlohmann::json::parse(jsonText(text)).get<std::string>();
}

// A control character the report does not carry (XML 1.0 has no place for most of them).
bool outsideXML(char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t';
}

} // namespace

std::string markupText(const std::string& text, Markup markup) {
    std::string escaped;
    for (char c : validUTF8(text)) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += markup == Markup::HTML ? "&#39;" : "&apos;";
            break;
        default:
            escaped += markup == Markup::XML && outsideXML(c) ? '?' : c;
        }
    }
    return escaped;
}

} // namespace sim
