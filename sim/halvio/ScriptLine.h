#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

// One line of a halvio script split into words; double quotes keep spaces inside a word, and a
// backslash inside quotes takes the next character as it is. Blank lines and lines starting
// with # hold no words. A word must be UTF-8 text.
struct ScriptLine {
    std::vector<std::string> words;
    std::string error; // what was wrong with the line, when it could not be split
};

ScriptLine splitScriptLine(const std::string& text);

} // namespace sim
