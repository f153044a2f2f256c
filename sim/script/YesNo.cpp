/*
 * Matches a word against fixed or given names, ignoring case but otherwise requiring the whole
 * word, and returns nothing when no name fits.
 */
#include <script/YesNo.h>

#include <algorithm>
#include <cctype>

namespace sim {
namespace {

bool sameName(const std::string& a, const std::string& b) {
    // Sizes are compared first because std::equal reads as many characters from b as a has. The
    // casts keep negative char values out of tolower, where they are undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::optional<bool> parseYesNo(const std::string& word) {
    for (const char* yes : {"yes", "true", "on", "1"})
        if (sameName(word, yes))
            return true;
    for (const char* no : {"no", "false", "off", "0"})
        if (sameName(word, no))
            return false;
    return std::nullopt;
}

std::optional<std::string> matchName(const std::string& word,
                                     const std::vector<std::string>& names) {
    auto found = std::find_if(names.begin(), names.end(),
                              [&](const std::string& name) { return sameName(word, name); });
    if (found == names.end())
        return std::nullopt;
    // Returns the set's own spelling, not the word's; if several names differ only in case, the
    // first wins.
    return *found;
}

} // namespace sim
