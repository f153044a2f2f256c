/*
 * Splits a guard off a command word, parses it and tests a release and idiom against it. split
 * cuts the word at '@', parse reads the comma-separated items through parseCondition, and admits
 * asks that every condition hold, so >=8.0,<9.0 describes a span. A condition's op tells which of
 * its other fields count.
 */
#include <profile/LineGuard.h>

#include <support/Text.h>

namespace sim {
namespace {

// The two-character operators stand first because parseCondition takes the first that fits; with
// ">" ahead, ">=9.0" would leave "=9.0" as the release.
constexpr const char* kComparisons[] = {">=", "<=", "==", "!=", ">", "<"};
constexpr const char* kForms = "a guard is >=R, >R, <R, <=R, ==R, !=R, a range R-R, phone or pad, "
                               "joined by commas, with R a release such as 9.0";

// Whatever is not matched above is treated as "<", so op must come from kComparisons.
bool compare(const Release& release, const std::string& op, const Release& other) {
    if (op == ">=")
        return release >= other;
    if (op == "<=")
        return release <= other;
    if (op == "==")
        return release == other;
    if (op == "!=")
        return release != other;
    if (op == ">")
        return release > other;
    return release < other;
}

} // namespace

// Cuts at the first '@'. A word ending in '@' has an empty guard rather than none, so it still
// goes to parse.
LineGuard::Split LineGuard::split(const std::string& word) {
    auto at = word.find('@');
    if (at == std::string::npos)
        return {word, std::nullopt};
    return {word.substr(0, at), word.substr(at + 1)};
}

platform::ErrorOr<LineGuard::Condition> LineGuard::parseCondition(const std::string& text) {
    if (text == "phone" || text == "pad")
        return Condition{"idiom", {}, {}, text};
    for (const std::string op : kComparisons)
        if (text.starts_with(op)) {
            auto release = Release::parse(text.substr(op.size()));
            if (release)
                return Condition{op, *release, {}, {}};
            return platform::Error{"'" + text + "' compares with no release; " + kForms};
        }
    // Both ends belong to the range, and equal ends are allowed; 9.0-8.0 falls through to the
    // error.
    auto dash = text.find('-');
    if (dash != std::string::npos) {
        auto low = Release::parse(text.substr(0, dash));
        auto high = Release::parse(text.substr(dash + 1));
        if (low && high && *low <= *high)
            return Condition{"range", *low, *high, {}};
    }
    return platform::Error{"'" + text + "' is no condition; " + kForms};
}

platform::ErrorOr<LineGuard> LineGuard::parse(const std::string& text) {
    LineGuard guard;
    auto items = splitAt(text, ',');
    // A comma at the end leaves the guard incomplete, which is said once every item before it
    // has been read.
    if (text.ends_with(","))
        items.pop_back();
    // The first bad item ends the parse with its own error.
    for (const auto& item : items)
        guard.conditions_.push_back(TRY(parseCondition(item)));
    if (guard.conditions_.empty() || text.ends_with(",")) {
        return platform::Error{"the guard '@" + text + "' is incomplete; " + kForms};
    }
    return guard;
}

bool LineGuard::admits(const Release& release, const std::string& idiom) const {
    // An empty list would admit everything, but parse does not return a guard without conditions.
    for (const auto& condition : conditions_) {
        bool holds = condition.op == "idiom" ? condition.idiom == idiom
                     : condition.op == "range"
                         ? release >= condition.release && release <= condition.high
                         : compare(release, condition.op, condition.release);
        if (!holds)
            return false;
    }
    return true;
}

} // namespace sim
