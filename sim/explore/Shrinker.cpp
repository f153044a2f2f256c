#include <explore/Shrinker.h>

#include <script/NumberWord.h>
#include <script/ScriptLine.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace sim::explore {
namespace {

std::optional<double> numberOf(const std::string& word) {
    auto number = parseNumberWord(word);
    return number ? std::optional<double>(*number) : std::nullopt;
}

std::string numberText(double value) {
    return sim::numberText(value, NumberForm::significant(6));
}

// Simpler forms of a word, simplest first: smaller and shorter numbers, plainer text.
std::vector<std::string> simplerWords(const std::string& word) {
    std::vector<std::string> simpler;
    if (auto value = numberOf(word)) {
        for (double candidate : {0.0, 1.0, std::trunc(*value), std::round(*value * 10) / 10,
                                 std::round(*value / 10) * 10, std::round(*value / 2)})
            if (std::string text = numberText(candidate);
                text != word &&
                (std::fabs(candidate) < std::fabs(*value) || text.size() < word.size()))
                simpler.push_back(text);
    } else if (word.size() > 1 && word[0] != '-' && word.find('.') == std::string::npos) {
        simpler.push_back("a");
    }
    std::vector<std::string> unique;
    for (const auto& candidate : simpler)
        if (std::find(unique.begin(), unique.end(), candidate) == unique.end())
            unique.push_back(candidate);
    return unique;
}

} // namespace

Shrinker::Shrinker(Trial trial, std::chrono::steady_clock::time_point deadline,
                   std::vector<std::string> releases)
    : trial_(std::move(trial)), deadline_(deadline), releases_(std::move(releases)) {}

bool Shrinker::timeLeft() const {
    return std::chrono::steady_clock::now() < deadline_;
}

bool Shrinker::tryCandidate(const Session& candidate) {
    if (!timeLeft())
        return false;
    ++trials_;
    auto found = trial_(candidate);
    if (!found || !found->violation.sameAs(violation_))
        return false;
    best_ = found->session;
    violation_ = found->violation;
    cutAfterBreak();
    return true;
}

// Nothing after the line where the promise broke has a part in it; a break seen only at the
// session's end (a replay that differs) keeps every line.
void Shrinker::cutAfterBreak() {
    const std::size_t setup = best_.setup.size();
    if (violation_.line >= setup && violation_.line - setup + 1 < best_.actions.size())
        best_.actions.resize(violation_.line - setup + 1);
}

Shrinker::Result Shrinker::shrink(const Session& session, const Violation& violation) {
    best_ = session;
    violation_ = violation;
    cutAfterBreak();
    keepLastActions();
    for (bool changed = true; changed && timeLeft();) {
        changed = removeActions();
        changed = simplifyWords() || changed;
        changed = dropDeviceSettings() || changed;
        changed = changed || removePairs();
        changed = changed || tryOtherReleases();
    }
    return {best_, violation_, trials_};
}

// Most breaks need only the last few actions before them: the shortest tail that still breaks
// the promise is tried first, which spares delta debugging most of its runs (and, for a process
// that hangs, most of its waits for the time limit).
void Shrinker::keepLastActions() {
    for (std::size_t count = 1; count < best_.actions.size() && timeLeft(); count *= 2) {
        Session candidate = best_;
        candidate.actions.erase(candidate.actions.begin(),
                                candidate.actions.end() - static_cast<long>(count));
        if (tryCandidate(candidate))
            return;
    }
}

// Delta debugging: runs of actions, then halves and quarters down to single ones, are left out
// while the break stays.
bool Shrinker::removeActions() {
    bool removedAny = false;
    std::size_t parts = 2;
    while (best_.actions.size() >= 1 && timeLeft()) {
        const std::size_t size = best_.actions.size();
        const std::size_t chunk = (size + parts - 1) / parts;
        bool removed = false;
        for (std::size_t start = 0; start < size && !removed; start += chunk) {
            Session candidate = best_;
            candidate.actions.erase(candidate.actions.begin() + static_cast<long>(start),
                                    candidate.actions.begin() +
                                        static_cast<long>(std::min(size, start + chunk)));
            removed = tryCandidate(candidate);
        }
        if (removed) {
            removedAny = true;
            parts = std::max<std::size_t>(parts - 1, 2);
            continue;
        }
        if (chunk <= 1)
            break;
        parts = std::min(size, parts * 2);
    }
    return removedAny;
}

// Two actions apart left out together, in a session short enough to try every pair: delta
// debugging leaves no single action or aligned run out that could go, but a show and the hide
// after it (say) go only together.
bool Shrinker::removePairs() {
    constexpr std::size_t kMostActions = 12; // 66 pairs
    const std::size_t size = best_.actions.size();
    if (size < 2 || size > kMostActions)
        return false;
    for (std::size_t first = 0; first + 1 < size && timeLeft(); ++first)
        for (std::size_t second = first + 1; second < size && timeLeft(); ++second) {
            Session candidate = best_;
            candidate.actions.erase(candidate.actions.begin() + static_cast<long>(second));
            candidate.actions.erase(candidate.actions.begin() + static_cast<long>(first));
            if (tryCandidate(candidate))
                return true;
        }
    return false;
}

bool Shrinker::simplifyWords() {
    bool simplified = false;
    for (std::size_t index = 0; index < best_.actions.size() && timeLeft(); ++index) {
        auto line = splitScriptLine(best_.actions[index]);
        auto words = line ? line->words : std::vector<std::string>{};
        for (std::size_t at = 1; at < words.size() && index < best_.actions.size(); ++at)
            for (const auto& simpler : simplerWords(words[at])) {
                auto changed = words;
                changed[at] = simpler;
                Session candidate = best_;
                candidate.actions[index] = joinScriptWords(changed);
                if (tryCandidate(candidate)) {
                    words = changed;
                    simplified = true;
                    break;
                }
            }
    }
    return simplified;
}

// The session on each other release, kept where it then goes shorter: the release a session
// happened to run on may show a break only after more lines than another does.
bool Shrinker::tryOtherReleases() {
    constexpr std::size_t kWorthIt = 4; // actions: a session this short is short enough
    if (best_.actions.size() <= kWorthIt)
        return false;
    const bool line = !best_.setup.empty() && best_.setup.front().rfind("device", 0) == 0;
    std::vector<std::string> words = {"device"};
    if (line)
        if (auto split = splitScriptLine(best_.setup.front()))
            words = split->words;
    auto release = std::find_if(words.begin(), words.end(),
                                [](const std::string& word) { return word.rfind("ios=", 0) == 0; });
    const std::string current = release == words.end() ? "ios=9.3" : *release;
    for (const auto& other : releases_) {
        if ("ios=" + other == current || !timeLeft())
            continue;
        auto changed = words;
        if (release == words.end())
            changed.push_back("ios=" + other);
        else
            changed[static_cast<std::size_t>(release - words.begin())] = "ios=" + other;
        Session candidate = best_;
        if (line)
            candidate.setup.front() = joinScriptWords(changed);
        else
            candidate.setup.insert(candidate.setup.begin(), joinScriptWords(changed));
        const Session before = best_;
        const Violation broken = violation_;
        if (!tryCandidate(candidate))
            continue;
        removeActions();
        if (best_.actions.size() < before.actions.size())
            return true;
        best_ = before;
        violation_ = broken;
    }
    return false;
}

// Each KEY=VALUE of the device line, then the line itself, left out while the break stays.
bool Shrinker::dropDeviceSettings() {
    if (best_.setup.empty() || best_.setup.front().rfind("device", 0) != 0)
        return false;
    bool dropped = false;
    auto line = splitScriptLine(best_.setup.front());
    auto words = line ? line->words : std::vector<std::string>{};
    for (std::size_t at = 1; at < words.size() && timeLeft();) {
        auto fewer = words;
        fewer.erase(fewer.begin() + static_cast<long>(at));
        Session candidate = best_;
        if (fewer.size() == 1)
            candidate.setup.erase(candidate.setup.begin());
        else
            candidate.setup.front() = joinScriptWords(fewer);
        if (tryCandidate(candidate)) {
            dropped = true;
            if (fewer.size() == 1)
                break;
            words = fewer;
        } else {
            ++at;
        }
    }
    return dropped;
}

} // namespace sim::explore
