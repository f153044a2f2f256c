#pragma once

#include <string>

namespace platform {

// Before a writer replaces a file that exists but does not read as a property list of a
// dictionary, its bytes are kept beside it, and the device's log says where: a hand edit gone
// wrong must not lose what the user had. The first copy is FILE.unreadable, later ones
// FILE.unreadable.2, .3 and so on, so that no copy replaces an earlier one; bytes already kept
// under one of these names are not kept again. Does nothing for a readable or missing file.
void keepUnreadableFileAside(const std::string& devicePath, const char* writer);

} // namespace platform
