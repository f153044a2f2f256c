#pragma once

#include <Foundation/NSObject.h>

#include <string>

namespace sim {

// A property list as the defaults tool prints it, in the old-style text of the property list's
// description:
//   {
//       Increment = "0.25";
//       lumaStep = 1;
//       "HVDisable-com.example.game" = 1;
//       times =     (
//           3,
//           "2024-05-01 12:00:00 +0000"
//       );
//   }
// A string is quoted unless it is letters and digits alone; booleans are 1 and 0; a nested
// list opens after its own indentation, as the tool's does. A string read on its own is its
// bare text.
std::string describeDefaults(const NSObject& value);

} // namespace sim
