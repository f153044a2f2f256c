/*
 * Percent-escapes text one byte at a time, keeping the bytes that the URL rules or the caller's
 * lists allow.
 */
#include <CoreFoundation/CFURL.h>

#include <cctype>

namespace platform {

bool isURLCharacter(char c) {
    static constexpr std::string_view kMarks = "-._~:/?#[]@!$&'()*+,;=";
    auto byte = static_cast<unsigned char>(c);
    // The range check keeps bytes of multi-byte UTF-8 characters out, whatever the locale makes of
    // them.
    return byte < 0x80 && (std::isalnum(byte) != 0 || kMarks.find(c) != std::string_view::npos);
}

} // namespace platform

std::string CFURLCreateStringByAddingPercentEscapes(std::string_view text,
                                                    std::string_view legalUnescaped,
                                                    std::string_view toEscape) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        bool keep = legalUnescaped.find(c) != std::string_view::npos ||
                    (platform::isURLCharacter(c) && toEscape.find(c) == std::string_view::npos);
        if (keep) {
            escaped += c;
            continue;
        }
        // High half first, then low: a space, 0x20, becomes "%20", and the two bytes of "é" become
        // "%C3%A9".
        auto byte = static_cast<unsigned char>(c);
        escaped += '%';
        escaped += kHex[byte >> 4];
        escaped += kHex[byte & 0xF];
    }
    return escaped;
}
