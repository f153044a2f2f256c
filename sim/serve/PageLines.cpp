#include "PageLines.h"

namespace sim::serve {

std::optional<std::string> pageRefusal(const Words& words) {
    if (words.size() >= 2 && words[0] == "file" && words[1] == "put")
        return "the page cannot name host files: file put is for scripts run at the host";
    return std::nullopt;
}

bool onlyAsks(const Words& words) {
    if (words.empty())
        return true;
    const std::string& name = words[0];
    const std::string verb = words.size() >= 2 ? words[1] : "";
    return name == "state" || name == "help" || name == "trace" ||
           (name == "sheet" && words.size() == 1) || (name == "settings" && verb == "rows") ||
           (name == "activator" && verb == "list") || (name == "switch" && verb == "state") ||
           (name == "defaults" && verb == "read");
}

} // namespace sim::serve
