#include <Foundation/NumberText.h>

#include <cstdlib>
#include <locale.h>
#include <string>

namespace platform::NumberText {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t digitsAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isDigit(text[end])) {
        ++end;
    }
    return end - at;
}

std::size_t signAt(std::string_view text, std::size_t at) {
    return at < text.size() && (text[at] == '+' || text[at] == '-') ? 1 : 0;
}

// The "C" locale, so that a process whose locale writes "1,5" still reads "1.5".
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::size_t decimalRealLength(std::string_view text) {
    std::size_t at = signAt(text, 0);
    const std::size_t whole = digitsAt(text, at);
    at += whole;
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        fraction = digitsAt(text, at + 1);
        if (whole > 0 || fraction > 0) {
            at += 1 + fraction;
        }
    }
    if (whole == 0 && fraction == 0) {
        return 0;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        const std::size_t sign = signAt(text, at + 1);
        const std::size_t exponent = digitsAt(text, at + 1 + sign);
        if (exponent > 0) {
            at += 1 + sign + exponent;
        }
    }
    return at;
}

double decimalRealValue(std::string_view decimal) {
    // The text holds nothing but the decimal grammar above, so strtod reads exactly it: no hex,
    // no "inf" or "nan", no white space.
    const std::string terminated(decimal);
    return strtod_l(terminated.c_str(), nullptr, cLocale());
}

} // namespace platform::NumberText
