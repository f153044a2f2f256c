/*
 * Checks text against the URL grammar before wrapping it, builds file URLs from paths and turns a
 * file URL back into a path. The constructor checks nothing itself, so a URL's form rests on the
 * two factory functions: one refuses bad text, the other escapes it.
 */
#include <Foundation/NSURL.h>

#include <CoreFoundation/CFURL.h>

#include <cctype>

namespace {

bool isSchemeStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isSchemeCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool hasValidScheme(const std::string& text, std::size_t colon) {
    if (colon == std::string::npos || colon == 0 || !isSchemeStart(text[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i)
        if (!isSchemeCharacter(text[i]))
            return false;
    return true;
}

// An empty rest passes, so "a:" is accepted.
bool hasValidRest(const std::string& text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '%') {
            // Both digits must lie inside the text: in "a%4" the sign is at 1 and the size is 3,
            // so 1 + 2 >= 3 refuses it before any digit is read.
            if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2]))
                return false;
            i += 2;
        } else if (!platform::isURLCharacter(text[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

Ref<NSURL> NSURL::URLWithString(const std::string& text) {
    auto colon = text.find(':');
    // The scheme check must come first: it refuses a missing colon, for which colon + 1 would wrap
    // round to 0.
    if (!hasValidScheme(text, colon) || !hasValidRest(text, colon + 1))
        return nullptr;
    return std::make_shared<NSURL>(text);
}

Ref<NSURL> NSURL::fileURLWithPath(const std::string& path) {
    // "?" and "#" may stand in a URL, but would end its path there.
    return std::make_shared<NSURL>("file://" +
                                   CFURLCreateStringByAddingPercentEscapes(path, "", "?#"));
}

std::string NSURL::path() const {
    if (!isFileURL())
        return {};
    constexpr std::size_t kPathStart = std::string_view("file://").size();
    std::string path;
    for (std::size_t i = kPathStart; i < text_.size(); ++i) {
        // A percent sign without two hexadecimal digits after it is kept as it stands; "%20" is
        // read as 0x20 and becomes one space.
        if (text_[i] == '%' && i + 2 < text_.size() && isHexDigit(text_[i + 1]) &&
            isHexDigit(text_[i + 2])) {
            path += static_cast<char>(std::stoi(text_.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            path += text_[i];
        }
    }
    return path;
}

bool NSURL::isEqual(const NSObject& other) const {
    auto* url = dynamic_cast<const NSURL*>(&other);
    return url && url->text_ == text_;
}
