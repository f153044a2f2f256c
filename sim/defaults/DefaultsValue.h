#pragma once

#include <Foundation/NSObject.h>

#include <Device/ErrorOr.h>

#include <string>
#include <vector>

namespace sim {

// A value as `defaults write` takes it, from the words after the key:
//   WORD                          a string
//   -TYPE TEXT                    a typed value (see parseTypedValue)
//   -array [ELEMENT ...]          an array in place of the value there
//   -array-add [ELEMENT ...]      the elements added to the end of the array there
//   -dict [KEY ELEMENT ...]       a dictionary in place of the value there
//   -dict-add [KEY ELEMENT ...]   the entries added to the dictionary there
// where an ELEMENT is a word (a string) or -TYPE TEXT. Arrays and dictionaries do not nest.
struct DefaultsValue {
    enum class Merge { Replace, AddToArray, AddToDictionary };
    id value;
    Merge merge = Merge::Replace;
};

// The value, or why the words are none.
platform::ErrorOr<DefaultsValue> parseDefaultsValue(const std::vector<std::string>& words);

// What to store under the key whose value is `current` (nothing when it has none): the value
// itself, or the value there with the elements added. An error instead when the value there is
// of another kind than the one to add to.
platform::ErrorOr<id> mergeDefaultsValue(const id& current, const DefaultsValue& value,
                                         const std::string& key);

} // namespace sim
