#pragma once

#include <Device/ErrorOr.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// The scripts a command line names, as `run` and `matrix` take them: a file as it is given, a
// folder as every *.halvio directly in it (in name order; a subfolder is named to be taken too),
// and a pattern the shell left as it was (quoted, or matching nothing there) as the files it
// matches. Each script comes once, in the order given.
class ScriptSet final {
  public:
    struct Script {
        std::string name;           // as the person gave it, or the folder given and the file
        std::filesystem::path path; // absolute
    };
    using Scripts = std::vector<Script>;

    // A folder that holds no script, or a pattern that matches nothing, is refused by name. A
    // file is not read here: a missing one is found when it is run.
    static platform::ErrorOr<Scripts> expand(const std::vector<std::string>& arguments);
    // The scripts whose name holds a match of the pattern (ECMAScript, as grep -E mostly reads
    // it); a pattern that does not parse is refused.
    static platform::ErrorOr<Scripts> grep(const Scripts& scripts, const std::string& pattern);
};

} // namespace sim
