/*
 * Converts between UTF-8, UTF-16 and code points, with no state kept between calls. The two
 * decoding directions, codePoints and utf8, stop at the first malformed sequence and return
 * nothing, so a caller never sees partial text. The encoding side, utf16 and appendUTF8, tests
 * only the size of a value and relies on being handed valid code points.
 */
#include <Foundation/Unicode.h>

namespace platform::Unicode {
namespace {

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The length of the sequence a lead byte starts, and the bits it carries; 0 for a byte that
// cannot lead.
int sequenceLength(unsigned char lead, char32_t& bits) {
    if (lead < 0x80) {
        bits = lead;
        return 1;
    }
    // C0 and C1 are left out because they could only start overlong forms of values below 0x80; 80
    // to BF are continuation bytes and cannot lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        bits = lead & 0x1F;
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        bits = lead & 0x0F;
        return 3;
    }
    // F4 with its three continuation bytes can still reach 0x13FFFF, so the caller has to check
    // the upper limit itself.
    if (lead >= 0xF0 && lead <= 0xF4) {
        bits = lead & 0x07;
        return 4;
    }
    return 0;
}

// The smallest code point that needs a sequence of each length, to refuse overlong forms.
constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};

} // namespace

std::optional<std::u32string> codePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t c = 0;
        const int length = sequenceLength(static_cast<unsigned char>(utf8[at]), c);
        // Checked before the loop below reads ahead, so a sequence cut short by the end of the
        // input is refused instead of being read past the end.
        if (length == 0 || utf8.size() - at < static_cast<std::size_t>(length)) {
            return std::nullopt;
        }
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(utf8[at + i]);
            if ((next & 0xC0) != 0x80) {
                return std::nullopt;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            c = (c << 6) | (next & 0x3F);
        }
        // The length indexes the table: E0 80 80 decodes to 0, which is below 0x800 and so
        // refused, and ED A0 80 decodes to the surrogate 0xD800.
        if (c < kSmallest[length] || c > 0x10FFFF || isSurrogate(c)) {
            return std::nullopt;
        }
        out.push_back(c);
        at += length;
    }
    return out;
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string utf16(std::u32string_view codePoints) {
    std::u16string out;
    out.reserve(codePoints.size());
    for (const char32_t c : codePoints) {
        if (c < 0x10000) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // Twenty bits remain after the subtraction, ten for each half: U+1F600 gives 0xF600,
            // hence D83D and DE00.
            const char32_t offset = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        }
    }
    return out;
}

std::optional<std::string> utf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t at = 0; at < units.size(); ++at) {
        const char32_t unit = units[at];
        if (!isSurrogate(unit)) {
            appendUTF8(out, unit);
            continue;
        }
        // The bounds test must come before the look at the next unit. A low surrogate with no high
        // one before it fails the first test.
        if (!isHighSurrogate(unit) || at + 1 == units.size() || !isLowSurrogate(units[at + 1])) {
            return std::nullopt;
        }
        // The low half is consumed here, and the loop's own increment then steps past the pair.
        const char32_t low = units[++at];
        appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    }
    return out;
}

} // namespace platform::Unicode
