/*
 * Judges a line by its first words without running it: admitPageLine() says whether it may run,
 * onlyAsks() whether the recording skips it.
 */
#include "PageLines.h"

#include <MatrixGuard.h>

namespace sim::serve {
namespace {

// The command a line names, without the release guard it may carry (file@>=9.0).
std::string commandName(const Words& words) {
    return words.empty() ? "" : MatrixGuard::split(words[0]).name;
}

} // namespace

platform::ErrorOr<void> admitPageLine(const Words& words) {
    if (words.size() >= 2 && commandName(words) == "file" && words[1] == "put")
        return platform::Error{
            "the page cannot name host files: file put is for scripts run at the host"};
    return {};
}

bool onlyAsks(const Words& words) {
    if (words.empty())
        return true;
    const std::string name = commandName(words);
    const std::string verb = words.size() >= 2 ? words[1] : "";
    // Whatever is not listed counts as a change and is recorded: "sheet" alone only asks, "sheet
    // x" does not.
    return name == "state" || name == "help" || name == "trace" ||
           (name == "sheet" && words.size() == 1) || (name == "settings" && verb == "rows") ||
           (name == "activator" && verb == "list") || (name == "switch" && verb == "state") ||
           (name == "defaults" && verb == "read");
}

} // namespace sim::serve
