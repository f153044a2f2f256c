#pragma once

#include <Foundation/NSNotificationCenter.h>

#include <cstddef>
#include <string_view>

namespace platform {

// What the tests read of Foundation's objects that an application on a phone cannot ask them,
// beside the classes rather than on them.
class FoundationDriver final {
  public:
    // How many observers of the name the centre holds (those of any name not counted).
    static std::size_t observerCount(const NSNotificationCenter& center, std::string_view name);
};

} // namespace platform
