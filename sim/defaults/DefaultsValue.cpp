/*
 * Reads the words given after a key into a value, and later combines that value with the one
 * already stored. parseDefaultsValue decides by the first word: a container flag leads to
 * parseArray or parseDictionary, which step through the rest with parseElement, a type flag leads
 * to parseTypedValue, and a lone word is a string. The result carries a merge mode, which
 * mergeDefaultsValue follows once the current value is known.
 */
#include <defaults/DefaultsValue.h>

#include <defaults/PropertyListJSON.h>

#include <Foundation/NSArray.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSString.h>

namespace sim {
namespace {

using platform::Error;
using platform::ErrorOr;

// parseElement refuses these words inside a container. A container flag left out of this list
// would be stored there as a plain string.
constexpr const char* kContainerFlags[] = {"-array", "-array-add", "-dict", "-dict-add"};

bool isContainerFlag(const std::string& word) {
    for (const char* flag : kContainerFlags)
        if (word == flag)
            return true;
    return false;
}

// One element of an array or dictionary, from words[at]: a typed value or a string. Moves `at`
// past it.
ErrorOr<id> parseElement(const std::vector<std::string>& words, std::size_t& at) {
    // The caller must make sure that a word is left. For -array a -int 3 the first call takes "a"
    // and moves the index from 1 to 2; the second takes -int with its 3 and moves it to 4, the
    // end.
    const std::string& word = words[at++];
    if (isContainerFlag(word))
        return Error{"arrays and dictionaries do not nest; " + word + " is no element"};
    if (!isTypeFlag(word))
        return id(NSString::stringWithString(word));
    if (at == words.size())
        return Error{word + " takes a value after it"};
    return parseTypedValue(word, words[at++]);
}

ErrorOr<DefaultsValue> parseArray(const std::vector<std::string>& words) {
    std::vector<id> elements;
    // Starts past the flag itself. With no words after it the result is an empty array, not an
    // error.
    for (std::size_t at = 1; at < words.size();) {
        elements.push_back(TRY(parseElement(words, at)));
    }
    auto merge =
        words[0] == "-array" ? DefaultsValue::Merge::Replace : DefaultsValue::Merge::AddToArray;
    return DefaultsValue{std::make_shared<NSMutableArray>(std::move(elements)), merge};
}

ErrorOr<DefaultsValue> parseDictionary(const std::vector<std::string>& words) {
    auto entries = NSMutableDictionary::dictionary();
    for (std::size_t at = 1; at < words.size();) {
        // The key is taken as it stands, even if it looks like a flag: -dict -int 3 stores the
        // string 3 under "-int".
        const std::string& key = words[at++];
        if (at == words.size())
            return Error{words[0] + " takes KEY VALUE pairs; '" + key + "' has no value"};
        entries->setObjectForKey(TRY(parseElement(words, at)), key);
    }
    auto merge =
        words[0] == "-dict" ? DefaultsValue::Merge::Replace : DefaultsValue::Merge::AddToDictionary;
    return DefaultsValue{entries, merge};
}

} // namespace

ErrorOr<DefaultsValue> parseDefaultsValue(const std::vector<std::string>& words) {
    if (words.empty())
        return Error{"a value is needed after the key"};
    const std::string& first = words[0];
    if (first == "-array" || first == "-array-add")
        return parseArray(words);
    if (first == "-dict" || first == "-dict-add")
        return parseDictionary(words);
    if (isTypeFlag(first)) {
        if (words.size() != 2)
            return Error{first + " takes one value after it"};
        return DefaultsValue{TRY(parseTypedValue(first, words[1]))};
    }
    // Comes before the test for a dash, so a lone -5 is the string "-5". With more words after it,
    // an unknown word with a dash is reported as a wrong type.
    if (words.size() == 1)
        return DefaultsValue{NSString::stringWithString(first)};
    if (first.starts_with("-"))
        return Error{"the type is -string, -int, -float, -bool, -date, -data, -array, -array-add, "
                     "-dict or -dict-add, not '" +
                     first + "'"};
    return Error{"'" + words[1] + "' is one word too many; quote a value of several words"};
}

ErrorOr<id> mergeDefaultsValue(const id& current, const DefaultsValue& value,
                               const std::string& key) {
    // With nothing stored yet, adding amounts to writing, so -array-add on a new key stores the
    // given elements as its array.
    if (value.merge == DefaultsValue::Merge::Replace || !current)
        return value.value;
    if (value.merge == DefaultsValue::Merge::AddToArray) {
        auto array = objc_cast<NSArray>(current);
        if (!array)
            return Error{"the value of " + key + " is no array; nothing was added"};
        // Builds a new array and leaves the current one as it is. Duplicates are kept: 1, 2 with 2
        // added gives 1, 2, 2.
        auto merged = std::make_shared<NSMutableArray>(array->objects());
        // The cast is not checked here: AddToArray must come with an array, as parseArray pairs
        // them. The same holds below for AddToDictionary and a dictionary.
        for (const auto& element : objc_cast<NSArray>(value.value)->objects())
            merged->addObject(element);
        return id(merged);
    }
    auto dictionary = objc_cast<NSDictionary>(current);
    if (!dictionary)
        return Error{"the value of " + key + " is no dictionary; nothing was added"};
    auto merged = dictionary->mutableCopy();
    // An entry under an existing name replaces it and the others stay: a=1, b=2 with b=3 added
    // gives a=1, b=3.
    for (const auto& [name, element] : objc_cast<NSDictionary>(value.value)->entries())
        merged->setObjectForKey(element, name);
    return id(merged);
}

} // namespace sim
