#pragma once

#include <script/ScriptLine.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// What a line gives its form's placeholders, by the placeholders' names, read as the form types
// them: a number already a number, the word chosen among a form's words (on|off|indeterminate),
// the words of a repeating placeholder and the same as written. Only a name the form writes may
// be asked for.
class Arguments final {
  public:
    Arguments(const ScriptLine& line, std::map<std::string, std::size_t> places,
              std::map<std::string, double> numbers, std::string choice);

    // The word a line gave the placeholder.
    const std::string& word(const std::string& name) const;
    // The word at a placeholder that may be left out ([KEY]), when the line gives one.
    std::optional<std::string> optional(const std::string& name) const;
    // A number placeholder's number.
    double number(const std::string& name) const;
    // The words from a repeating placeholder on (VALUE...), and the same as written, quotes
    // and all; none when the line gives none.
    std::vector<std::string> words(const std::string& name) const;
    std::string text(const std::string& name) const;
    // The word the line chose where the form writes several (switch set on|off|indeterminate).
    const std::string& choice() const { return choice_; }

  private:
    const ScriptLine& line_;
    std::map<std::string, std::size_t> places_; // each placeholder's place on the line
    std::map<std::string, double> numbers_;
    std::string choice_;
};

} // namespace sim
