/*
 * Reads a line through libedit, copies it so that the C buffer can be freed, and keeps blank lines
 * out of the history.
 */
#include "LineEditor.h"

#include <cstdio>
#include <cstdlib>
#include <editline/readline.h>

namespace sim {

std::optional<std::string> LineEditor::readLine() {
    char* typed = ::readline(prompt_.c_str());
    if (!typed) {
        std::fputs("\n", stdout);
        return std::nullopt;
    }
    std::string line(typed);
    std::free(typed);
    if (line.find_first_not_of(" \t") != std::string::npos)
        ::add_history(line.c_str());
    return line;
}

} // namespace sim
