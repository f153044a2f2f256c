/*
 * Splits a script line into words in a single pass and writes words back in a form that splits the
 * same way. The splitter also records where words start and where the last one ends, and rawFrom
 * cuts the raw text at those positions. Joining goes through the quoting function, so a word with
 * spaces stays one word.
 */
#include <script/ScriptLine.h>

#include <support/Text.h>

#include <Foundation/Unicode.h>

#include <algorithm>
#include <cctype>

namespace sim {

platform::ErrorOr<ScriptLine> splitScriptLine(const std::string& text) {
    ScriptLine line;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Only a # that begins a word opens a comment, so a#b stays one word.
        if (!quoted && !inWord && c == '#')
            break;
        if (!inWord && (quoted || !std::isspace(static_cast<unsigned char>(c))))
            line.starts.push_back(i);
        // Tested before the quote itself, so \" adds a quote instead of closing; outside quotes a
        // backslash is an ordinary character.
        if (quoted && c == '\\' && i + 1 < text.size()) {
            word += text[++i];
        } else if (c == '"') {
            quoted = !quoted;
            // A quote alone is enough to make a word, so "" yields an empty one.
            inWord = true;
        } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
            if (inWord) {
                line.words.push_back(std::move(word));
                line.end = i;
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return platform::Error{"a closing \" was expected"};
    if (inWord) {
        line.words.push_back(std::move(word));
        line.end = text.size();
    }
    line.raw = text;
    // Words travel to the device's processes as JSON text, which holds only UTF-8.
    if (std::any_of(line.words.begin(), line.words.end(),
                    [](const std::string& w) { return !platform::Unicode::codePoints(w); }))
        return platform::Error{"the line holds a word that is not UTF-8 text"};
    return line;
}

std::string quoteScriptWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t\n\v\f\r\"\\#") == std::string::npos)
        return word;
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string joinScriptWords(const std::vector<std::string>& words) {
    return join(words, " ", quoteScriptWord);
}

std::string trimmed(const std::string& text) {
    auto first = text.find_first_not_of(" \t\r\n");
    auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

std::string ScriptLine::rawFrom(std::size_t word) const {
    if (word >= starts.size() || starts[word] >= end)
        return {};
    // In the line set "a b" # x the starts are 0 and 4 and the end is 9, so word 1 gives "a b"
    // with its quotes and without the comment.
    return raw.substr(starts[word], end - starts[word]);
}

} // namespace sim
