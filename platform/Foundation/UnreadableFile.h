#pragma once

#include <string>

namespace platform {

// Before a writer replaces a file that exists but does not read as a property list of a
// dictionary, its bytes are kept beside it as FILE.unreadable, with a message on standard error:
// a hand edit gone wrong must not lose what the user had. Does nothing for a readable or missing
// file.
void keepUnreadableFileAside(const std::string& devicePath, const char* writer);

} // namespace platform
