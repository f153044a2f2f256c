#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Text put together and taken apart the one way halvio does it everywhere: joined with a
// separator, split at one, broken into words, and wrapped to the columns of a terminal.
namespace sim {

// The width halvio's help, usage and manual are wrapped to.
inline constexpr std::size_t kTextColumns = 100;

// The items with the separator between each two, each as `shown` gives it.
template <typename Items, typename Shown = std::identity>
std::string join(const Items& items, std::string_view separator, Shown shown = {}) {
    std::string text;
    bool first = true;
    for (const auto& item : items) {
        if (!first)
            text += separator;
        first = false;
        text += std::invoke(shown, item);
    }
    return text;
}

// Every item between the separators, an empty one too; none in an empty text.
std::vector<std::string> splitAt(std::string_view text, char separator);

// The items between the separators, the empty ones left out.
std::vector<std::string> itemsAt(std::string_view text, char separator);

// The words of the text, between runs of white space.
std::vector<std::string> words(std::string_view text);

// The words in lines of at most `columns` characters, each line after its indent (the first
// line's `first`, the others' `later`), the words of a line one space apart; a word too long
// for a line has one of its own.
std::vector<std::string> wrapWords(const std::vector<std::string>& words, std::size_t first,
                                   std::size_t later, std::size_t columns = kTextColumns);

} // namespace sim
