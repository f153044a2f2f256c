#pragma once

#include <Foundation/NSDictionary.h>
#include <Foundation/NSObject.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Property-list values as the codec's tests make them, and as they compare them: every value's
// kind and exact contents as text.
namespace samples {

id boolean(bool value);
id integer(int64_t value);
id unsignedInteger(uint64_t value);
id real(double value);
id string(std::string value);
id data(std::string bytes);
id date(double seconds);
id array(std::vector<id> objects);
id dictionary(NSDictionary::Storage entries);

// Arrays inside one another, `depth` of them.
id nestedArrays(std::size_t depth);

// Bytes from numbers below 256, as a binary list's objects are written out in the tests.
std::string bytes(std::initializer_list<unsigned> values);

// The bytes as two lower-case hexadecimal digits each.
std::string hex(std::string_view bytes);

// A value as lines of kind and exact contents: booleans apart from integers, reals by their bits,
// "nothing" for no value. PropertyListTests' Python script describes what plistlib reads the
// same way.
std::string describe(const id& object);

} // namespace samples
