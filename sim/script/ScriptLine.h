#pragma once

#include <Device/ErrorOr.h>

#include <string>
#include <vector>

namespace sim {

// One line of a halvio script split into words; double quotes keep spaces inside a word, and a
// backslash inside quotes takes the next character as it is. Blank lines and lines starting
// with # hold no words. A word must be UTF-8 text.
struct ScriptLine {
    std::vector<std::string> words;
    std::string raw;                 // the line as written
    std::vector<std::size_t> starts; // where each word starts in the line
    std::size_t end = 0;             // where the last word ends

    // The words from the given one on as written, quotes and all; empty past the last word.
    std::string rawFrom(std::size_t word) const;
};

// The line's words, or why it has none: a quote left open, a word that is no UTF-8 text.
platform::ErrorOr<ScriptLine> splitScriptLine(const std::string& text);

// The word as a script line writes it, quoted when it holds what would split it, so that
// splitScriptLine reads it back as the same word.
std::string quoteScriptWord(const std::string& word);
// The words as one script line.
std::string joinScriptWords(const std::vector<std::string>& words);
// The text without the white space around it (spaces, tabs, line ends).
std::string trimmed(const std::string& text);

} // namespace sim
