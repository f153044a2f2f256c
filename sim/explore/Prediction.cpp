/*
 * Collects what one line is expected to change and compares it with the state that follows. Values
 * are kept by place in the order they were first named, gains of arrays in a list of their own;
 * the comparison walks the values, then the gains, and stops at the first disagreement. The state
 * before is held by reference and gives the arrays' old lengths, so it must live and stay
 * unchanged until the comparison.
 */
#include <explore/Prediction.h>

#include <support/JSONText.h>

#include <algorithm>
#include <cmath>

namespace sim::explore {
namespace {

using json = nlohmann::json;

// A number as the state shows it: a number, or one of the words for those that are none.
std::optional<double> numberOf(const json& value) {
    if (value.is_number())
        return value.get<double>();
    if (value == "nan")
        return std::nan("");
    if (value == "inf")
        return INFINITY;
    if (value == "-inf")
        return -INFINITY;
    return std::nullopt;
}

// Two NaNs agree, which == would deny, and infinities must match in sign, as their difference is
// no usable number. The tolerance never falls below 1e-6: 0 agrees with 0.0000009, and 1000 with
// 1000.0009.
bool numbersAgree(double a, double b) {
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b))
        return a == b;
    return std::fabs(a - b) <= 1e-6 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// A key may hold the pointer's own signs, so "a/b" becomes "a~1b". Going character by character
// keeps the ~ of a new "~1" from being escaped again.
std::string escaped(const std::string& key) {
    std::string text;
    for (char c : key)
        text += c == '~' ? std::string("~0") : c == '/' ? std::string("~1") : std::string(1, c);
    return text;
}

// The result points into the state and lives no longer than it. A pointer the library refuses,
// such as one without its leading slash, throws and counts as nothing there.
const json* at(const json& state, const std::string& pointer) {
    try {
        const json::json_pointer place(pointer);
        return state.contains(place) ? &state.at(place) : nullptr;
    } catch (const json::exception&) {
        return nullptr;
    }
}

Prediction::Mismatch mismatch(const std::string& pointer, const json& expected,
                              const json* actual) {
    std::string line;
    // Nothing there cannot be shown by comparing a value, so the parent is asked instead: a
    // missing /a/b gives "expect /a contains b", and a missing /a gives "expect / contains a".
    if (!actual && pointer.rfind('/') != std::string::npos) {
        const auto parent = pointer.substr(0, pointer.rfind('/'));
        line = "expect " + (parent.empty() ? std::string("/") : parent) + " contains " +
               pointer.substr(pointer.rfind('/') + 1);
    } else if (expected.is_number_float()) {
        line = "expect " + pointer + " ~= " + jsonText(expected);
    } else {
        line = "expect " + pointer + " == " + jsonText(expected);
    }
    return {pointer, expected, actual ? *actual : json(), line};
}

// The first place, below `pointer`, where the actual value does not agree with the expected one.
std::optional<Prediction::Mismatch> difference(const std::string& pointer, const json& expected,
                                               const json& actual) {
    if (expected.is_object() && actual.is_object()) {
        for (const auto& [key, value] : expected.items()) {
            const auto place = pointer + "/" + escaped(key);
            if (!actual.contains(key))
                return mismatch(place, value, nullptr);
            if (auto found = difference(place, value, actual[key]))
                return found;
        }
        return std::nullopt;
    }
    if (expected.is_array() && actual.is_array()) {
        // Arrays, unlike objects, must match in full, and the length is settled first so that the
        // loop can index both.
        if (expected.size() != actual.size()) {
            const json length = actual.size();
            return mismatch(pointer + "/length", expected.size(), &length);
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (auto found = difference(pointer + "/" + std::to_string(i), expected[i], actual[i]))
                return found;
        return std::nullopt;
    }
    // The tolerance applies only when both sides read as numbers: the word "inf" agrees with an
    // infinite float, while true and 1 fall to plain equality and differ.
    auto a = numberOf(expected), b = numberOf(actual);
    if (a && b ? numbersAgree(*a, *b) : expected == actual)
        return std::nullopt;
    return mismatch(pointer, expected, &actual);
}

} // namespace

std::optional<double> Prediction::number(const json& value) {
    return numberOf(value);
}

bool Prediction::agrees(const json& expected, const json& actual) {
    return !difference("", expected, actual);
}

void Prediction::expect(const std::string& pointer, json value) {
    // A later value replaces the earlier one in its old position, so a place is held once.
    for (auto& [place, expected] : values_)
        if (place == pointer) {
            expected = std::move(value);
            return;
        }
    values_.emplace_back(pointer, std::move(value));
}

void Prediction::forget(const std::string& pointer) {
    // The slash keeps neighbours apart: forgetting /a drops /a/b but leaves /ab.
    std::erase_if(values_, [&](const auto& entry) {
        return entry.first == pointer || entry.first.rfind(pointer + "/", 0) == 0;
    });
}

bool Prediction::predicts(const std::string& pointer) const {
    return std::any_of(values_.begin(), values_.end(),
                       [&](const auto& entry) { return entry.first == pointer; });
}

// Looking for a record makes it, with no entries and known, which already says that the array
// gains nothing. The reference holds only until another record is added.
Prediction::Appended& Prediction::appended(const std::string& pointer) {
    for (auto& entry : appended_)
        if (entry.pointer == pointer)
            return entry;
    return appended_.emplace_back(Appended{pointer, {}, true});
}

void Prediction::append(const std::string& pointer, std::optional<json> entry) {
    appended(pointer).entries.push_back(std::move(entry));
}

void Prediction::forgetAppended(const std::string& pointer) {
    // Entries appended later are still stored, but the comparison skips the record from now on.
    appended(pointer).known = false;
}

void Prediction::expectAppended(const std::string& pointer) {
    appended(pointer);
}

std::optional<Prediction::Mismatch> Prediction::compare(const json& after) const {
    for (const auto& [pointer, expected] : values_) {
        const json* actual = at(after, pointer);
        if (!actual)
            return mismatch(pointer, expected, nullptr);
        if (auto found = difference(pointer, expected, *actual))
            return found;
    }
    for (const auto& entry : appended_) {
        const json* was = at(before_, entry.pointer);
        const json* now = at(after, entry.pointer);
        if (!entry.known || !now || !now->is_array())
            continue;
        // With 3 entries before and 2 named, the length must be 5 and entries 3 and 4 are
        // compared. A place that held no array before counts as length 0.
        const std::size_t from = was && was->is_array() ? was->size() : 0;
        const std::size_t wanted = from + entry.entries.size();
        if (now->size() != wanted) {
            const json length = now->size();
            return mismatch(entry.pointer + "/length", wanted, &length);
        }
        // An entry is named from the end, as the same break in a shorter session is.
        for (std::size_t i = 0; i < entry.entries.size(); ++i)
            if (entry.entries[i])
                if (auto found =
                        difference(entry.pointer + "/-" + std::to_string(entry.entries.size() - i),
                                   *entry.entries[i], (*now)[from + i]))
                    return found;
    }
    return std::nullopt;
}

} // namespace sim::explore
