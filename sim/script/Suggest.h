#pragma once

#include <string>
#include <vector>

namespace sim {

// The names nearest a word that names none of them, by edit distance (a letter added, dropped,
// changed, or two letters swapped, case aside), in the names' order; none when even the nearest
// is too far off to be what was meant.
std::vector<std::string> nearestNames(const std::string& word,
                                      const std::vector<std::string>& names);

// "did you mean 'boot'?" for the nearest names, or nothing when none is near.
std::string didYouMean(const std::string& word, const std::vector<std::string>& names);

// A closed set in full: "Off, Banner or Alert".
std::string listNames(const std::vector<std::string>& names);

} // namespace sim
