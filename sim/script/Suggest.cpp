/*
 * Finds the names closest to a mistyped word and words the suggestion. Each name is scored by a
 * case-blind edit distance, those tied for the smallest score within a limit are kept, and
 * didYouMean quotes them and joins them with listNames.
 */
#include <script/Suggest.h>

#include <algorithm>
#include <cctype>

namespace sim {
namespace {

char folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The optimal string alignment distance: each insertion, deletion, substitution or swap of two
// neighbours counts one, so "rnu" is one from "run".
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row and
    // column 0 are the cost of building from or reducing to nothing.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = folded(a[i - 1]) == folded(b[j - 1]);
            d[i][j] =
                std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
            // A swap continues from before both letters: for "rnu" and "run", d[3][3] is d[1][1] +
            // 1, which is 1, where two substitutions would cost 2.
            if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
                folded(a[i - 2]) == folded(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

} // namespace

std::vector<std::string> nearestNames(const std::string& word,
                                      const std::vector<std::string>& names) {
    // Up to a third of the word may be wrong, and always two letters: short names are short
    // words too.
    const std::size_t farthest = std::max<std::size_t>(2, word.size() / 3);
    // Starting at the limit lets a name exactly that far off still count. With distances 2, 1, 1
    // the first name is dropped once the second lowers the best, and the third joins it.
    std::size_t best = farthest;
    std::vector<std::string> nearest;
    for (const auto& name : names) {
        const std::size_t distance = editDistance(word, name);
        if (distance > farthest)
            continue;
        if (distance < best) {
            best = distance;
            nearest.clear();
        }
        if (distance == best && std::find(nearest.begin(), nearest.end(), name) == nearest.end())
            nearest.push_back(name);
    }
    return nearest;
}

std::string listNames(const std::vector<std::string>& names) {
    std::string text;
    // The last of several names follows " or ", so two names get no comma and one stands alone.
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& names) {
    auto nearest = nearestNames(word, names);
    if (nearest.empty())
        return {};
    for (auto& name : nearest)
        name = "'" + name + "'";
    return "did you mean " + listNames(nearest) + "?";
}

} // namespace sim
