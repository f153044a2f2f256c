#pragma once

#include <Foundation/NSData.h>

#include <string_view>

namespace halvio {

// The PNG file of a listener icon for the screen scale: exactly 1 and exactly 2 pick the 1x
// and 2x files, every other value the 3x one. Read afresh at each question; nothing when the
// file is missing.
Ref<NSData> listenerIconData(std::string_view baseName, const double* scale);

} // namespace halvio
