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

// A moment as both forms show it: "2024-05-01 12:00:00 +0000", with the fraction of a second
// where there is one.
std::string dateText(double secondsSince2001);
// Bytes as both forms show them: {length = 3, bytes = 0x89504e}.
std::string dataText(const std::string& bytes);

} // namespace sim
