/*
 * Answers a command handler's questions by placeholder name, through the places and numbers
 * CommandForm::bind worked out. The line is held by reference, so it must outlive the object.
 */
#include <runner/Arguments.h>

namespace sim {

Arguments::Arguments(const ScriptLine& line, std::map<std::string, std::size_t> places,
                     std::map<std::string, double> numbers, std::string choice)
    : line_(line), places_(std::move(places)), numbers_(std::move(numbers)),
      choice_(std::move(choice)) {}

// Throws std::out_of_range when the line stops short of the place; optional() answers that case
// with nothing.
const std::string& Arguments::word(const std::string& name) const {
    return line_.words.at(places_.at(name));
}

std::optional<std::string> Arguments::optional(const std::string& name) const {
    auto place = places_.find(name);
    if (place == places_.end() || place->second >= line_.words.size())
        return std::nullopt;
    return line_.words[place->second];
}

double Arguments::number(const std::string& name) const {
    return numbers_.at(name);
}

std::vector<std::string> Arguments::words(const std::string& name) const {
    const std::size_t from = places_.at(name);
    // A form of three slots ending in VALUE... puts from at 2; a two-word line gives none.
    if (from >= line_.words.size())
        return {};
    return {line_.words.begin() + static_cast<std::ptrdiff_t>(from), line_.words.end()};
}

std::string Arguments::text(const std::string& name) const {
    return line_.rawFrom(places_.at(name));
}

} // namespace sim
