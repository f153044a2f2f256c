#pragma once

#include <string>

namespace lumastep {

// The "prefs:" address of the extension's pane, which depends on whether PreferenceOrganizer2
// has moved extension panes into a group of their own, read from its files at each call.
std::string paneURL();

} // namespace lumastep
