/*
 * Converts bytes to base64 text and back. encode packs three bytes at a time into a 24-bit group
 * and cuts it into four sextets. decode shifts sextets into a bit buffer, takes a byte out
 * whenever eight bits are pending, and judges length and padding once the text is read.
 */
#include <Foundation/Base64.h>

#include <algorithm>
#include <cstdint>

namespace platform::Base64 {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    const auto found = kAlphabet.find(c);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

bool isXMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::string encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t taken = std::min<std::size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const auto byte = i < taken ? static_cast<unsigned char>(bytes[at + i]) : 0;
            group = (group << 8) | byte;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            // A group of n bytes gives n + 1 symbols and then padding: the single byte 'M' (0x4D)
            // gives sextets 19 and 16, so "TQ==".
            out.push_back(i <= taken ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=');
        }
    }
    return out;
}

std::optional<std::string> decode(std::string_view text) {
    std::string out;
    uint32_t bits = 0;
    int pending = 0; // bits collected but not yet written
    std::size_t symbols = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        if (isXMLSpace(c)) {
            continue;
        }
        ++symbols;
        if (c == '=') {
            ++padding;
            continue;
        }
        const int value = sextet(c);
        if (value < 0 || padding > 0) {
            return std::nullopt;
        }
        // Bits already written run off the top of the buffer. At most 12 are pending at a time, so
        // none still needed is lost.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out.push_back(static_cast<char>((bits >> pending) & 0xFF));
        }
    }
    // A last group of four, three or two symbols leaves 0, 2 or 4 bits over and takes no, one or
    // two padding signs; a lone symbol (6 bits) is no byte at all.
    const bool exactPadding = pending != 6 && padding == static_cast<std::size_t>(pending / 2);
    // "TR==" leaves the bits 0001 over and is refused, as it would otherwise decode to the same
    // byte as "TQ==".
    const bool zeroLeftOver = (bits & ((1u << pending) - 1)) == 0;
    if (symbols % 4 != 0 || !exactPadding || !zeroLeftOver) {
        return std::nullopt;
    }
    return out;
}

} // namespace platform::Base64
