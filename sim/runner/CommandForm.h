#pragma once

#include <runner/Arguments.h>
#include <script/LineError.h>
#include <script/NumberWord.h>

#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Answer;
struct CommandContext;
// What carries out a line written in a form, given what the line gives the form's placeholders.
using CommandHandler = LineResult<Answer> (*)(CommandContext& context, const Arguments& arguments);
// The placeholders of a command that are numbers, each with what it may be.
using NumberPlaceholders = std::map<std::string, NumberRule>;

// One way of writing a command, as help shows it and as the line is checked against it:
// "defaults read DOMAIN [KEY]". A word in lower case is written as it stands (on|off names
// each word it may be), one in upper case stands for any word, [ ] marks what may be left
// out (only at the end) and "..." after a word lets it repeat. A form of the command table
// carries the handler that carries out a line written in it.
class CommandForm final {
  public:
    explicit CommandForm(std::string text, CommandHandler handler = nullptr);
    // Written as a form is written in the command table.
    CommandForm(const char* text, CommandHandler handler = nullptr)
        : CommandForm(std::string(text), handler) {}

    const std::string& text() const { return text_; }
    // The words the form takes, its command's name included.
    std::size_t least() const { return least_; }
    std::size_t most() const { return most_; }
    // The second word when the form writes one as it stands: the form's sub-verb.
    std::optional<std::string> verb() const;
    // Whether the line's words fit the form.
    bool accepts(const std::vector<std::string>& words) const;
    // How many words of a line that fits are written as the form writes them: of the forms a
    // line fits ("front none" fits "front BUNDLEID" too), the one that writes most is meant.
    std::size_t literalsMatched(const std::vector<std::string>& words) const;
    // The line's words by the form's placeholders, those that are numbers read as numbers; a
    // usage error for a number that is no number of its rule. Only for a line the form accepts.
    LineResult<Arguments> bind(const ScriptLine& line, const NumberPlaceholders& numbers) const;
    CommandHandler handler() const { return handler_; }

    // The words that may stand at a place (1 is the word after the command's name): the
    // literal words, or none where any word may.
    std::vector<std::string> literalsAt(std::size_t place) const;
    // The placeholder at a place (LISTENER, ROW), or nothing for a literal or past the end.
    std::optional<std::string> placeholderAt(std::size_t place) const;

  private:
    struct Slot {
        std::vector<std::string> literals; // empty: a placeholder
        std::string placeholder;
    };
    const Slot* slotAt(std::size_t place) const;

    std::string text_;
    CommandHandler handler_;
    std::vector<Slot> slots_; // the command's name first
    std::size_t least_ = 0;
    std::size_t most_ = 0;
    bool repeats_ = false;
    static constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
};

} // namespace sim
