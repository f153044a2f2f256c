#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

// The one vocabulary of yes and no, for script words, the pane's switches, typed values and
// device keys alike: yes, true, on and 1, or no, false, off and 0, in any case.
std::optional<bool> parseYesNo(const std::string& word);

// The name of a closed set that the word gives, case aside ("Pad" is pad).
std::optional<std::string> matchName(const std::string& word,
                                     const std::vector<std::string>& names);

} // namespace sim
