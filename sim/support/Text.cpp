/*
 * Cuts text into lists of strings and lays words out in lines. itemsAt takes what splitAt gives
 * and drops the empty items; wrapWords takes a list such as words returns.
 */
#include <support/Text.h>

#include <cctype>

namespace sim {

std::vector<std::string> itemsAt(std::string_view text, char separator) {
    auto items = splitAt(text, separator);
    std::erase(items, "");
    return items;
}

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> items;
    if (text.empty())
        return items;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        // After the last separator end is npos, and substr cuts the overlong count off at the end
        // of the text.
        items.emplace_back(text.substr(start, end - start));
        if (end == std::string_view::npos)
            return items;
        // A separator at the very end leaves start at text.size(), where substr still gives an
        // empty item: "a," splits into "a" and "".
        start = end + 1;
    }
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t at = 0; at < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])))
            ++end;
        found.emplace_back(text.substr(at, end - at));
        at = end;
    }
    return found;
}

std::vector<std::string> wrapWords(const std::vector<std::string>& words, std::size_t first,
                                   std::size_t later, std::size_t columns) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t indent = first;
    for (const auto& word : words) {
        // With indent 2, a line of 5, a word of 3 and 10 columns, 2 + 5 + 1 + 3 = 11 breaks the
        // line. An empty line is never broken, so an overlong word is still placed.
        if (!line.empty() && indent + line.size() + 1 + word.size() > columns) {
            lines.push_back(std::string(indent, ' ') + line);
            line.clear();
            indent = later;
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty())
        lines.push_back(std::string(indent, ' ') + line);
    return lines;
}

} // namespace sim
