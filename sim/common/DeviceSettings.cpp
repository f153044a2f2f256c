/*
 * Applies one key and its value to a device profile. setDeviceSetting compares the key with the
 * known ones and hands the value to a reader for numbers, choices, yes or no, a screen size or a
 * list. The readers check the value before they write, so one they refuse changes nothing, and the
 * error they return quotes the text given. Settings are applied one by one, so where two touch the
 * same field the later one stands.
 */
#include "DeviceSettings.h"

#include "NumberWord.h"

#include <sstream>
#include <vector>

namespace sim {
namespace {

using platform::DeviceProfile;
using Result = platform::ErrorOr<void>;
using platform::Error;

// Empty items are dropped and spaces are kept: "a,,b," gives a and b, and an empty text gives an
// empty list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

// Writes to the target after the number has passed the rule; the key serves the error text.
Result readNumber(double& into, const std::string& key, const std::string& value,
                  const NumberRule& rule) {
    auto number = parseNumberWord(value, rule);
    if (!number)
        return Error{key + "= takes a " + describeNumberRule(rule) + ", not '" + value + "'"};
    into = *number;
    return {};
}

Result setScreen(DeviceProfile& profile, const std::string& value) {
    const NumberRule side{.low = 0, .high = 10000};
    auto x = value.find('x');
    // Without an x, the first substr takes the whole text and the height is read from an empty
    // word. Only the first x splits, so a second one stays in the height's word.
    auto width = parseNumberWord(value.substr(0, x), side);
    auto height = parseNumberWord(x == std::string::npos ? "" : value.substr(x + 1), side);
    if (!width || !height || *width == 0 || *height == 0)
        return Error{"screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '" + value + "'"};
    // The shorter side becomes the width whichever way round they were given: 667x375 is stored as
    // width 375 and height 667.
    profile.screenWidth = std::min(*width, *height);
    profile.screenHeight = std::max(*width, *height);
    return {};
}

Result readYesNo(bool& into, const std::string& key, const std::string& value) {
    if (value != "yes" && value != "no")
        return Error{key + "= takes yes or no, not '" + value + "'"};
    into = value == "yes";
    return {};
}

Result readChoice(std::string& into, const std::string& key, const std::string& value,
                  std::initializer_list<const char*> choices, const std::string& named) {
    for (const char* choice : choices)
        if (value == choice) {
            into = value;
            return {};
        }
    return Error{key + "= takes " + named + ", not '" + value + "'"};
}

// The named classes exist (or not) whatever the release says; a later setting wins over an
// earlier one for the same class.
void setClasses(DeviceProfile& profile, bool present, const std::string& value) {
    // A name added to one set leaves the other, so no name given here stands in both: missing=A
    // and then present=A leaves A in present alone. Names from earlier settings stay, as the sets
    // are added to.
    auto& into = present ? profile.present : profile.missing;
    auto& other = present ? profile.missing : profile.present;
    for (const auto& name : splitList(value)) {
        into.insert(name);
        other.erase(name);
    }
}

// Takes cf, scale and orientation by name and treats any other key as brightness, so the caller
// must pass just these four.
Result setNumbered(DeviceProfile& profile, const std::string& key, const std::string& value) {
    double number = 0;
    if (key == "cf") {
        auto set = readNumber(number, key, value, {1, 100000});
        if (set) {
            profile.cfVersion = number;
            // The number replaces the release name too: cf=1140.1 leaves the release as "cf
            // 1140.1", whatever an earlier setting had named.
            profile.release = "cf " + value;
        }
        return set;
    }
    if (key == "scale") {
        auto set = readNumber(number, key, value, {0, 10});
        if (set)
            profile.scale = number;
        return set;
    }
    if (key == "orientation") {
        auto set = readNumber(number, key, value, {1, 6, true});
        if (set)
            profile.orient(static_cast<int>(number));
        return set;
    }
    auto set = readNumber(number, key, value, {-1000, 1000});
    if (set)
        profile.brightness = static_cast<float>(number);
    return set;
}

} // namespace

platform::ErrorOr<void> setDeviceSetting(DeviceProfile& profile, const std::string& key,
                                         const std::string& value) {
    if (key == "ios") {
        if (!profile.setRelease(value))
            return Error{"ios= takes a release such as 7.0, 8.2 or 9.3, not '" + value + "'"};
        return {};
    }
    if (key == "cf" || key == "scale" || key == "orientation" || key == "brightness")
        return setNumbered(profile, key, value);
    if (key == "screen")
        return setScreen(profile, value);
    if (key == "idiom") {
        std::string idiom;
        auto set = readChoice(idiom, key, value, {"phone", "pad"}, "phone or pad");
        // The dereference relies on readChoice having let through phone or pad alone. A word added
        // to that list must also be known to idiomNamed.
        if (set)
            profile.idiom = *platform::idiomNamed(idiom);
        return set;
    }
    // The list is replaced as a whole, unlike missing and present: apps=a,b and then apps=c leaves
    // c, and an empty value clears it.
    if (key == "apps" || key == "schemes") {
        (key == "apps" ? profile.apps : profile.schemes) = splitList(value);
        return {};
    }
    if (key == "missing" || key == "present") {
        setClasses(profile, key == "present", value);
        return {};
    }
    if (key == "banner5") {
        bool five = false;
        auto set = readYesNo(five, key, value);
        if (set)
            profile.banner5 = five;
        return set;
    }
    if (key == "twitter")
        return readYesNo(profile.twitter, key, value);
    if (key == "locked")
        return readYesNo(profile.locked, key, value);
    if (key == "frontcalls")
        return readChoice(profile.frontCalls, key, value, {"plain", "arg", "both"},
                          "plain, arg or both");
    return Error{"unknown device key '" + key + "'; keys: " + deviceSettingsHelp()};
}

// Also the tail of the error for an unknown key, so a key added to setDeviceSetting belongs in
// this text as well.
const char* deviceSettingsHelp() {
    return "ios=RELEASE cf=NUMBER screen=WxH scale=S idiom=phone|pad orientation=1..6 "
           "apps=ID,ID schemes=a,b missing=Class,.. present=Class,.. banner5=yes|no "
           "locked=yes|no twitter=yes|no brightness=L frontcalls=plain|arg|both";
}

} // namespace sim
