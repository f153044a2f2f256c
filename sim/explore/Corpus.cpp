/*
 * Holds sessions in memory, mirrors them as script files when it has a folder, and makes new
 * sessions out of them. load() passes each file's text to read(), and keep() writes what script()
 * returns, so the two formats must stay in step. mutant() copies one held session and changes the
 * copy, drawing its choices from a single generator made from the seed. It needs at least one
 * session, so callers check empty() first.
 */
#include <explore/Corpus.h>

#include <explore/ExploreRandom.h>

#include <runner/OutputFile.h>
#include <script/NumberWord.h>
#include <script/ScriptLine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace sim::explore {
namespace {

// A name for a session's script from its text (FNV-1a), so that the same session is one file.
std::string nameOf(const std::string& text) {
    // The multiplication is meant to wrap at 64 bits, and unsigned char keeps bytes above 127 from
    // being sign-extended into the hash.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char c : text)
        hash = (hash ^ c) * 0x100000001b3ULL;
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.halvio", static_cast<unsigned long long>(hash));
    return name;
}

std::string numberText(double value) {
    return sim::numberText(value, NumberForm::significant(6));
}

// One number of the line changed: doubled, halved, moved by one, made nothing or its opposite.
bool changeNumber(std::string& line, ExploreRandom& random) {
    auto split = splitScriptLine(line);
    if (!split)
        return false;
    auto words = split->words;
    std::vector<std::size_t> numbers;
    // Starts at 1 because the first word is never a candidate for change.
    for (std::size_t i = 1; i < words.size(); ++i)
        if (parseNumberWord(words[i]))
            numbers.push_back(i);
    if (numbers.empty())
        return false;
    const std::size_t at = random.pick(numbers);
    const double value = *parseNumberWord(words[at]);
    // From 8 these are 16, 4, 9, 7, 0 and -8.
    const double changed[] = {value * 2, value / 2, value + 1, value - 1, 0, -value};
    words[at] = numberText(changed[random.below(std::size(changed))]);
    line = joinScriptWords(words);
    return true;
}

// The release of the device line, or one put in.
void changeRelease(Session& session, ExploreRandom& random,
                   const std::vector<std::string>& releases) {
    if (releases.empty())
        return;
    const std::string release = "ios=" + random.pick(releases);
    // rfind from position 0 is a test for a prefix. Only the first setup line is looked at, and
    // without a device line there a new one goes in front.
    if (session.setup.empty() || session.setup.front().rfind("device", 0) != 0) {
        session.setup.insert(session.setup.begin(), "device " + release);
        return;
    }
    auto split = splitScriptLine(session.setup.front());
    if (!split)
        return;
    auto words = split->words;
    // An ios= word already there is replaced where it stands, so the line does not end up with two
    // releases.
    auto found = std::find_if(words.begin(), words.end(),
                              [](const std::string& word) { return word.rfind("ios=", 0) == 0; });
    if (found == words.end())
        words.push_back(release);
    else
        *found = release;
    session.setup.front() = joinScriptWords(words);
}

} // namespace

Corpus::Corpus(std::filesystem::path folder) : folder_(std::move(folder)) {}

platform::ErrorOr<void> Corpus::load() {
    if (folder_.empty())
        return {};
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    std::vector<std::filesystem::path> scripts;
    // The loop ends at the first error, so error tells afterwards whether the whole folder was
    // listed.
    for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
         entry.increment(error))
        if (entry->path().extension() == ".halvio" && entry->is_regular_file())
            scripts.push_back(entry->path());
    if (error)
        return platform::Error{"cannot read the corpus " + folder_.string() + ": " +
                               error.message()};
    // Directory order is unspecified, and mutant() picks sessions by index, so sorting lets a seed
    // meet the same loaded sessions in the same places.
    std::sort(scripts.begin(), scripts.end());
    for (const auto& script : scripts) {
        std::ifstream in(script, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // A script without a boot line is passed over and is no error.
        if (auto session = read(text.str()))
            sessions_.push_back(std::move(*session));
    }
    loaded_ = sessions_.size();
    return {};
}

platform::ErrorOr<void> Corpus::keep(const Session& session) {
    // Added before the write, so the session can still be mutated when its file cannot be written.
    sessions_.push_back(session);
    if (folder_.empty())
        return {};
    const std::string text = script(session);
    if (auto written = OutputFile::writeWhole(folder_ / nameOf(text), text); !written)
        return platform::Error{"cannot keep a session in the corpus " + folder_.string() + ": " +
                               written.error()};
    return {};
}

std::string Corpus::script(const Session& session) {
    std::string text = "# halvio explore: a session that reached code no session before it had\n";
    for (const auto& line : session.lines())
        text += line + "\n";
    return text;
}

std::optional<Session> Corpus::read(const std::string& text) {
    Session session;
    bool booted = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        (booted ? session.actions : session.setup).push_back(line);
        booted = booted || line == "boot";
    }
    if (!booted)
        return std::nullopt;
    return session;
}

Session Corpus::mutant(std::uint64_t seed, const std::vector<std::string>& releases) const {
    ExploreRandom random(seed);
    Session session = sessions_[random.below(sessions_.size())];
    auto& actions = session.actions;
    // One to three changes, some of which may leave the session as it was, such as a swap of an
    // action with itself.
    for (std::size_t changes = 1 + random.below(3); changes > 0; --changes) {
        // One more than the size, so that a line can also be inserted after the last action.
        const auto place = [&] { return static_cast<long>(random.below(actions.size() + 1)); };
        switch (random.below(5)) {
        // The last remaining action is not removed.
        case 0:
            if (actions.size() > 1)
                actions.erase(actions.begin() + static_cast<long>(random.below(actions.size())));
            break;
        case 1: {
            // Refers to the kept session, not to the copy being changed, so the insertion cannot
            // invalidate it even when both are the same session.
            const auto& other = sessions_[random.below(sessions_.size())].actions;
            if (!other.empty())
                actions.insert(actions.begin() + place(), random.pick(other));
            break;
        }
        case 2:
            if (actions.size() > 1)
                std::swap(actions[random.below(actions.size())],
                          actions[random.below(actions.size())]);
            break;
        case 3:
            // An action picked may hold no number, so up to four picks are made.
            for (std::size_t tries = 0; !actions.empty() && tries < 4; ++tries)
                if (changeNumber(actions[random.below(actions.size())], random))
                    break;
            break;
        default:
            changeRelease(session, random, releases);
        }
    }
    return session;
}

} // namespace sim::explore
