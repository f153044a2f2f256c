/*
 * Looks at both output streams and the environment afresh at each call; an empty NO_COLOR counts
 * as unset.
 */
#include <support/TerminalColour.h>

#include <cstdlib>
#include <unistd.h>

namespace sim {

bool TerminalColour::wanted() {
    const char* noColour = std::getenv("NO_COLOR");
    return ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO) && !(noColour && *noColour);
}

} // namespace sim
