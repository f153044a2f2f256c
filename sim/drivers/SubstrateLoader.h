#pragma once

#include <string>
#include <vector>

namespace platform::Substrate {

// Loads every library in /Library/MobileSubstrate/DynamicLibraries whose filter plist names the
// process (by bundle identifier or executable name), running its static initialisers. Returns
// the device paths loaded; a library that fails to load is reported on standard error.
std::vector<std::string> loadLibrariesFor(const std::string& bundleIdentifier,
                                          const std::string& executable);

} // namespace platform::Substrate
