/*
 * Applies one key and value of a device line to a DeviceProfile by way of a table.
 * setDeviceSetting finds the key's entry and calls its setter, which reads the value through the
 * small helpers and passes their error on, or else stores the result. The list of keys, the help
 * text and the suggestion for an unknown key come from the same table, so a new entry reaches them
 * all.
 */
#include <profile/DeviceSettings.h>

#include <profile/Release.h>
#include <script/NumberWord.h>
#include <script/Suggest.h>
#include <script/YesNo.h>
#include <support/Text.h>

#include <algorithm>

#include <vector>

namespace sim {
namespace {

using platform::DeviceProfile;
using Result = platform::ErrorOr<void>;
using platform::Error;

// The value as the rule takes it, or the error that names the key and what it takes.
platform::ErrorOr<double> readNumber(const std::string& key, const std::string& value,
                                     const NumberRule& rule) {
    auto number = parseNumberWord(value, rule);
    if (!number)
        return Error{key + "= takes a " + describeNumberRule(rule) + ", not '" + value + "'"};
    return *number;
}

// The same for a flag, so that every yes-or-no key words its error alike.
platform::ErrorOr<bool> readYesNo(const std::string& key, const std::string& value) {
    auto flag = parseYesNo(value);
    if (!flag)
        return Error{key + "= takes yes or no, not '" + value + "'"};
    return *flag;
}

// Returns what matchName gives rather than the value as typed, so setters should store the
// returned name. The error lists the choices, so it stays in step with them.
platform::ErrorOr<std::string> readChoice(const std::string& key, const std::string& value,
                                          const std::vector<std::string>& choices) {
    auto choice = matchName(value, choices);
    if (!choice)
        return Error{key + "= takes " + listNames(choices) + ", not '" + value + "'"};
    return *choice;
}

// Stores the shorter side as the width, so 667x375 and 375x667 set the same screen.
Result setScreen(DeviceProfile& profile, const std::string& value) {
    // The range starts at 0, so a side of zero is turned away by its own test below.
    const NumberRule side{.low = 0, .high = 10000};
    auto x = value.find('x');
    auto width = parseNumberWord(value.substr(0, x), side);
    // The test for npos matters: npos + 1 wraps to 0, so a plain "375" would otherwise be read as
    // the height as well and pass for 375x375.
    auto height = parseNumberWord(x == std::string::npos ? "" : value.substr(x + 1), side);
    if (!width || !height || *width == 0 || *height == 0)
        return Error{"screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '" + value + "'"};
    profile.screenWidth = std::min(*width, *height);
    profile.screenHeight = std::max(*width, *height);
    return {};
}

// The named classes exist (or not) whatever the release says; a later setting wins over an
// earlier one for the same class.
void setClasses(DeviceProfile& profile, bool present, const std::string& value) {
    auto& into = present ? profile.present : profile.missing;
    auto& other = present ? profile.missing : profile.present;
    // Names add up over several settings. Taking each out of the other set makes the later one
    // win: missing=A and then present=A leaves A in present alone.
    for (const auto& name : itemsAt(value, ',')) {
        into.insert(name);
        other.erase(name);
    }
}

// One key `device` takes: how help shows it, and how it sets the profile. A setter changes the
// profile only once the whole value has been read.
struct DeviceKey {
    // Compared exactly, so case counts.
    const char* key;
    const char* shown;
    // Gets the key too, so that a shared reader can name it in its error. A plain function
    // pointer, so the lambdas in the table cannot capture.
    Result (*set)(DeviceProfile& profile, const std::string& key, const std::string& value);
};

// The order here is the order of the help and of deviceSettingKeys. Lookup stops at the first
// match, so a second entry with the same key would not be reached.
const DeviceKey kDeviceKeys[] = {
    {"ios", "ios=RELEASE",
     [](DeviceProfile& profile, const std::string&, const std::string& value) -> Result {
         // A release as guards write it: 9 is 9.0.
         auto name = Release::tableName(value);
         // setRelease runs only when the table has a name for the value, so an unknown release
         // does not touch the profile.
         if (!name || !profile.setRelease(*name))
             return Error{"ios= takes a release, not '" + value + "'; " + Release::tableKnows()};
         return {};
     }},
    {"cf", "cf=NUMBER",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         // Any number in the range is taken, with no look into the release table.
         auto number = readNumber(key, value, {1, 100000});
         if (!number)
             return Error{number.error()};
         profile.cfVersion = *number;
         // The label keeps the number as typed: cf=1240.1 gives the version 1240.1 and the release
         // "cf 1240.1".
         profile.release = "cf " + value;
         return {};
     }},
    {"screen", "screen=WxH",
     [](DeviceProfile& profile, const std::string&, const std::string& value) {
         return setScreen(profile, value);
     }},
    {"scale", "scale=S",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto number = readNumber(key, value, {0, 10});
         if (!number)
             return Error{number.error()};
         profile.scale = *number;
         return {};
     }},
    {"idiom", "idiom=phone|pad",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto idiom = readChoice(key, value, {"phone", "pad"});
         if (!idiom)
             return Error{idiom.error()};
         // Dereferenced unchecked, so each choice listed above must be a name idiomNamed knows; a
         // new idiom has to be added there too.
         profile.idiom = *platform::idiomNamed(*idiom);
         return {};
     }},
    {"orientation", "orientation=1..6",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         // The third value asks for a whole number, so the cast to int below drops nothing.
         auto number = readNumber(key, value, {1, 6, true});
         if (!number)
             return Error{number.error()};
         profile.orient(static_cast<int>(*number));
         return {};
     }},
    {"apps", "apps=ID,ID",
     [](DeviceProfile& profile, const std::string&, const std::string& value) -> Result {
         // Replaces the whole list, unlike missing= and present=: apps=a,b and then apps=c leaves
         // only c.
         profile.apps = itemsAt(value, ',');
         return {};
     }},
    {"schemes", "schemes=a,b",
     [](DeviceProfile& profile, const std::string&, const std::string& value) -> Result {
         // Replaces the list, as apps= does.
         profile.schemes = itemsAt(value, ',');
         return {};
     }},
    {"missing", "missing=Class,..",
     [](DeviceProfile& profile, const std::string&, const std::string& value) -> Result {
         setClasses(profile, false, value);
         return {};
     }},
    {"present", "present=Class,..",
     [](DeviceProfile& profile, const std::string&, const std::string& value) -> Result {
         setClasses(profile, true, value);
         return {};
     }},
    {"banner5", "banner5=yes|no",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto flag = readYesNo(key, value);
         if (!flag)
             return Error{flag.error()};
         // The field is optional, so "no" stores false, which is not the same as never having been
         // set.
         profile.banner5 = *flag;
         return {};
     }},
    {"locked", "locked=yes|no",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto flag = readYesNo(key, value);
         if (!flag)
             return Error{flag.error()};
         profile.locked = *flag;
         return {};
     }},
    {"twitter", "twitter=yes|no",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto flag = readYesNo(key, value);
         if (!flag)
             return Error{flag.error()};
         profile.twitter = *flag;
         return {};
     }},
    {"brightness", "brightness=L",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto number = readNumber(key, value, {-1000, 1000});
         // Levels below 0 or above 1 are within the range and are stored without clamping.
         if (!number)
             return Error{number.error()};
         // A float holds fewer digits than the number read, so a long fraction is rounded.
         profile.brightness = static_cast<float>(*number);
         return {};
     }},
    {"frontcalls", "frontcalls=plain|arg|both",
     [](DeviceProfile& profile, const std::string& key, const std::string& value) -> Result {
         auto calls = readChoice(key, value, {"plain", "arg", "both"});
         if (!calls)
             return Error{calls.error()};
         // Kept as text, not as an enum, so code that compares it must use the spellings listed
         // above.
         profile.frontCalls = *calls;
         return {};
     }},
};

} // namespace

platform::ErrorOr<void> setDeviceSetting(DeviceProfile& profile, const std::string& key,
                                         const std::string& value) {
    for (const auto& entry : kDeviceKeys)
        if (key == entry.key)
            return entry.set(profile, key, value);
    // The suggestion is added only when there is one; the full help follows either way.
    auto near = didYouMean(key, deviceSettingKeys());
    return Error{"unknown device key '" + key + "'; " + (near.empty() ? "" : near + " ") +
                 "keys: " + deviceSettingsHelp()};
}

std::vector<std::string> deviceSettingKeys() {
    std::vector<std::string> keys;
    for (const auto& entry : kDeviceKeys)
        keys.push_back(entry.key);
    return keys;
}

std::string deviceSettingsHelp() {
    // Joins the shown forms, not the bare keys: "ios=RELEASE cf=NUMBER screen=WxH" and so on.
    return join(kDeviceKeys, " ", [](const auto& entry) { return entry.shown; });
}

} // namespace sim
