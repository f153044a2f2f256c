/*
 * Turns the text K/N into a checked MatrixShard, and a shard into the name shown for it.
 */
#include <matrix/MatrixShard.h>

#include <script/NumberWord.h>

namespace sim {

platform::ErrorOr<MatrixShard> MatrixShard::parse(const std::string& text) {
    const platform::Error refused{"--shard takes K/N, shard K of N with 1 <= K <= N, not '" + text +
                                  "'"};
    const auto slash = text.find('/');
    if (slash == std::string::npos)
        return refused;
    // The low bound of 1 keeps picks from dividing by zero. "2/3" gives index 2 of 3, which picks
    // places 1, 4 and 7; "3/2" is refused.
    const NumberRule whole{.low = 1, .high = 1 << 20, .whole = true};
    auto index = parseNumberWord(text.substr(0, slash), whole);
    auto count = parseNumberWord(text.substr(slash + 1), whole);
    if (!index || !count || *index > *count)
        return refused;
    return MatrixShard{static_cast<unsigned>(*index), static_cast<unsigned>(*count)};
}

std::string MatrixShard::name() const {
    return count == 1 ? "" : "shard " + std::to_string(index) + "/" + std::to_string(count);
}

} // namespace sim
