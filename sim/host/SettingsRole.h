#pragma once

#include <host/HostProtocol.h>

namespace sim {

// Settings: the panes PreferenceLoader lists, opened by "prefs:" address, with the rows, the
// navigation bar's button and the sheets presented over a pane.
void addSettingsRequests(HostProtocol& protocol);

} // namespace sim
