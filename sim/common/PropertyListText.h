#pragma once

#include <Foundation/NSObject.h>

#include <string>

namespace sim {

// A property list in a readable form that keeps every value's type, as plutil -p shows one:
//   {
//     "Increment" => 0.25
//     "lumaStep" => true
//     "times" => [
//       0 => 3
//     ]
//     "since" => 2024-05-01 12:00:00 +0000
//     "icon" => {length = 3, bytes = 0x89504e}
//   }
// Strings are quoted, reals carry every digit they hold and a point (5.0, 0.550000011920929,
// nan, inf, -inf), integers have none, and data shows every byte.
std::string describePropertyList(const NSObject& value);

} // namespace sim
