/*
 * Reads a form's text once into slots, one for each word a line may have, and then measures lines
 * against them. accepts() must come first: literalsMatched() relies on a slot for each word of the
 * line, and bind() checks no literals itself. bind() turns the slots into places and numbers for
 * Arguments, which the form's handler receives.
 */
#include <runner/CommandForm.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace sim {
namespace {

bool isPlaceholder(const std::string& word) {
    // Anything that does not start with a lower case letter counts, a digit or a sign included.
    return !word.empty() && !std::islower(static_cast<unsigned char>(word.front()));
}

std::vector<std::string> splitAlternatives(const std::string& word) {
    std::vector<std::string> alternatives;
    std::stringstream stream(word);
    for (std::string one; std::getline(stream, one, '|');)
        alternatives.push_back(one);
    return alternatives;
}

} // namespace

CommandForm::CommandForm(std::string text, CommandHandler handler)
    : text_(std::move(text)), handler_(handler) {
    std::istringstream words(text_);
    // Never goes back to false: after the first "[" the slots no longer raise least_, so "defaults
    // read DOMAIN [KEY]" takes 3 to 4 words.
    bool optional = false;
    for (std::string word; words >> word;) {
        // Standing alone, the dots make the slot before them repeat and add none of their own.
        if (word == "..." || word == "...]") {
            repeats_ = true;
            continue;
        }
        if (word.starts_with("["))
            optional = true, word.erase(0, 1);
        // The bracket comes off before the dots are looked for, or "[VALUE...]" would not be seen
        // to repeat.
        bool closes = word.ends_with("]");
        if (closes)
            word.pop_back();
        if (word.ends_with("..."))
            repeats_ = true, word.erase(word.size() - 3);
        Slot slot;
        if (isPlaceholder(word))
            slot.placeholder = word;
        else
            slot.literals = splitAlternatives(word);
        slots_.push_back(slot);
        if (!optional)
            least_ = slots_.size();
    }
    most_ = repeats_ ? kAny : slots_.size();
}

std::optional<std::string> CommandForm::verb() const {
    if (slots_.size() < 2 || slots_[1].literals.size() != 1)
        return std::nullopt;
    return slots_[1].literals.front();
}

const CommandForm::Slot* CommandForm::slotAt(std::size_t place) const {
    if (place < slots_.size())
        return &slots_[place];
    // Past the last slot, a repeating form answers with that slot again, so further words follow
    // its rule.
    return repeats_ && !slots_.empty() ? &slots_.back() : nullptr;
}

bool CommandForm::accepts(const std::vector<std::string>& words) const {
    if (words.size() < least_ || words.size() > most_)
        return false;
    // Place 0, the command's name, is not compared here.
    for (std::size_t place = 1; place < words.size(); ++place) {
        const auto& literals = slotAt(place)->literals;
        if (!literals.empty() &&
            std::find(literals.begin(), literals.end(), words[place]) == literals.end())
            return false;
    }
    return true;
}

std::size_t CommandForm::literalsMatched(const std::vector<std::string>& words) const {
    std::size_t matched = 0;
    // "front none" scores 1 against the form "front none" and 0 against "front BUNDLEID".
    for (std::size_t place = 1; place < words.size(); ++place)
        matched += slotAt(place)->literals.empty() ? 0 : 1;
    return matched;
}

LineResult<Arguments> CommandForm::bind(const ScriptLine& line,
                                        const NumberPlaceholders& numbers) const {
    std::map<std::string, std::size_t> places;
    std::map<std::string, double> read;
    std::string choice;
    for (std::size_t place = 1; place < slots_.size(); ++place) {
        const Slot& slot = slots_[place];
        if (slot.literals.size() > 1 && place < line.words.size())
            choice = line.words[place];
        if (slot.placeholder.empty())
            continue;
        // Noted even when the line ends before it, so that Arguments::optional() and words() find
        // the name and see the place is past the end.
        places[slot.placeholder] = place;
        auto rule = numbers.find(slot.placeholder);
        if (rule == numbers.end() || place >= line.words.size())
            continue;
        // One word is read for each slot, so a repeating number placeholder has just its first
        // word checked here.
        auto number = parseNumberWord(line.words[place], rule->second);
        if (!number)
            return LineError::usage(number.error());
        read[slot.placeholder] = *number;
    }
    return Arguments(line, std::move(places), std::move(read), std::move(choice));
}

std::vector<std::string> CommandForm::literalsAt(std::size_t place) const {
    const Slot* slot = slotAt(place);
    return slot ? slot->literals : std::vector<std::string>{};
}

std::optional<std::string> CommandForm::placeholderAt(std::size_t place) const {
    const Slot* slot = slotAt(place);
    if (!slot || slot->placeholder.empty())
        return std::nullopt;
    return slot->placeholder;
}

} // namespace sim
