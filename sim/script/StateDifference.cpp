/*
 * Compares two JSON values by walking them together and collects one entry for each place where
 * they part, then turns that list into text. The walk is a mutual recursion: differ picks the
 * object, array or plain comparison, and the first two call it again for each shared key or index
 * with a longer path. Entries are appended to one array passed down by reference, so they come out
 * in the order of the walk. The text functions read only that array and rely on an absent field
 * meaning that the side has no value.
 */
#include <script/StateDifference.h>

#include <support/JSONText.h>

#include <algorithm>

namespace sim {
namespace {

// The entries the one-line form shows before it counts the rest.
constexpr std::size_t kEntriesInOneLine = 5;
// A side that lacks the key or entry.
constexpr const char* kNone = "none";

// Numbers are compared as doubles, so 1 equals 1.0; a number and a string such as "1" still
// differ.
bool sameValue(const nlohmann::json& expected, const nlohmann::json& actual) {
    if (expected.is_number() && actual.is_number())
        return expected.get<double>() == actual.get<double>();
    return expected == actual;
}

// A null pointer means the side has nothing there and leaves its field out; a JSON null that is
// present keeps its field, so the two cases stay distinct.
nlohmann::json entry(const std::string& path, const nlohmann::json* expected,
                     const nlohmann::json* actual) {
    nlohmann::json entry = {{"path", path}};
    if (expected)
        entry["expected"] = *expected;
    if (actual)
        entry["actual"] = *actual;
    return entry;
}

void differ(const nlohmann::json& expected, const nlohmann::json& actual, bool subset,
            const std::string& at, nlohmann::json& found);

// Expected keys come first, then those only the actual object has. Expecting {"a":1} of
// {"a":1,"b":2} gives one entry at /b with no expected side, or none with subset.
void differInObjects(const nlohmann::json& expected, const nlohmann::json& actual, bool subset,
                     const std::string& at, nlohmann::json& found) {
    for (const auto& [key, value] : expected.items()) {
        const std::string path = at + "/" + pointerStep(key);
        if (auto there = actual.find(key); there != actual.end())
            differ(value, *there, subset, path, found);
        else
            found.push_back(entry(path, &value, nullptr));
    }
    if (subset)
        return;
    for (const auto& [key, value] : actual.items())
        if (!expected.contains(key))
            found.push_back(entry(at + "/" + pointerStep(key), nullptr, &value));
}

// Elements are paired by index, with no search for a shifted match: expecting [1,2] of [0,1,2]
// gives three entries, the last without an expected side. Here subset matters only for objects
// nested in the elements.
void differInArrays(const nlohmann::json& expected, const nlohmann::json& actual, bool subset,
                    const std::string& at, nlohmann::json& found) {
    const std::size_t longer = std::max(expected.size(), actual.size());
    for (std::size_t i = 0; i < longer; ++i) {
        const std::string path = at + "/" + std::to_string(i);
        if (i < expected.size() && i < actual.size())
            differ(expected[i], actual[i], subset, path, found);
        else
            found.push_back(entry(path, i < expected.size() ? &expected[i] : nullptr,
                                  i < actual.size() ? &actual[i] : nullptr));
    }
}

// Values of different kinds, such as an object against an array, are not descended into: they give
// a single entry holding both whole.
void differ(const nlohmann::json& expected, const nlohmann::json& actual, bool subset,
            const std::string& at, nlohmann::json& found) {
    if (expected.is_object() && actual.is_object())
        differInObjects(expected, actual, subset, at, found);
    else if (expected.is_array() && actual.is_array())
        differInArrays(expected, actual, subset, at, found);
    else if (!sameValue(expected, actual))
        found.push_back(entry(at, &expected, &actual));
}

std::string side(const nlohmann::json& entry, const char* name) {
    auto value = entry.find(name);
    return value == entry.end() ? kNone : jsonText(*value);
}

std::string padded(const std::string& text, std::size_t width) {
    // The comparison keeps the unsigned subtraction from wrapping when the text is already wider.
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

} // namespace

// Each character is escaped once in a single pass, so the ~ of an inserted ~1 is not escaped
// again: a/b~c becomes a~1b~0c.
std::string pointerStep(const std::string& key) {
    std::string step;
    for (char c : key)
        step += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return step;
}

nlohmann::json stateDifference(const nlohmann::json& expected, const nlohmann::json& actual,
                               bool subset, const std::string& at) {
    // Starts as an array rather than null, so equal values return an empty array.
    nlohmann::json found = nlohmann::json::array();
    differ(expected, actual, subset, at, found);
    return found;
}

std::string differenceCount(const nlohmann::json& difference) {
    return std::to_string(difference.size()) +
           (difference.size() == 1 ? " difference" : " differences");
}

std::string differenceInOneLine(const nlohmann::json& difference) {
    std::string text;
    std::size_t shown = 0;
    for (const auto& entry : difference) {
        if (shown == kEntriesInOneLine)
            break;
        // The increment both counts the entry and leaves out the separator before the first one.
        text += (shown++ ? "; " : "") + entry.value("path", "") + ": expected " +
                side(entry, "expected") + ", actual " + side(entry, "actual");
    }
    if (difference.size() > shown)
        text += "; and " + std::to_string(difference.size() - shown) + " more";
    return text;
}

std::vector<std::string> differenceRows(const nlohmann::json& difference, const std::string& indent,
                                        std::size_t most) {
    std::vector<std::vector<std::string>> cells;
    for (const auto& entry : difference) {
        if (cells.size() == most)
            break;
        cells.push_back({entry.value("path", ""), "expected " + side(entry, "expected"),
                         "actual " + side(entry, "actual")});
    }
    // Widths come from the shown rows only, and the last column needs none since nothing follows
    // it. With paths /a and /long the first column is 5 wide plus a gap of 2.
    std::size_t widths[2] = {0, 0};
    for (const auto& row : cells)
        for (std::size_t i = 0; i < 2; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    std::vector<std::string> rows;
    for (const auto& row : cells)
        rows.push_back(indent + padded(row[0], widths[0] + 2) + padded(row[1], widths[1] + 2) +
                       row[2]);
    if (difference.size() > cells.size())
        rows.push_back(indent + "and " + std::to_string(difference.size() - cells.size()) +
                       " more");
    return rows;
}

} // namespace sim
