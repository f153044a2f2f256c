#pragma once

#include <string_view>

namespace sim {

// Sends all of the text on the socket, through interrupted and partial sends; false when the
// peer is gone. A closed peer is no signal to the sender.
bool sendAll(int socket, std::string_view text);

} // namespace sim
