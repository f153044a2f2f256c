#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// The kind of device, as UIKit tells them apart; the value is the one the profile travels with.
enum class Idiom { phone = 0, pad = 1 };

// The idiom's word in a script, a guard and the state ("phone", "pad").
const char* idiomName(Idiom idiom);
std::optional<Idiom> idiomNamed(const std::string& word);

// What differs between devices and releases. A host is given one before any deliverable loads.
struct DeviceProfile {
    std::string release = "9.3";
    double cfVersion = 1280.30;
    double screenWidth = 375; // portrait, in points
    double screenHeight = 667;
    double scale = 2.0;
    Idiom idiom = Idiom::phone;
    int orientation = 1;          // device orientation, 1 to 6
    int interfaceOrientation = 1; // follows the device for 1 to 4, stays for 5 and 6
    bool locked = false;
    std::vector<std::string> apps;
    std::vector<std::string> schemes;
    std::set<std::string> missing;
    std::set<std::string> present;
    std::optional<bool> banner5;
    bool twitter = true; // a Twitter account is set up
    float brightness = 0.5f;
    // Which front-display methods SpringBoard runs at a change: "plain", "arg" or "both";
    // empty for the release's own ("plain" before iOS 7, "arg" from iOS 7 on).
    std::string frontCalls;

    // Runs a release by its name, with its CoreFoundation version; false for a release the
    // table does not know, leaving the profile as it was.
    bool setRelease(const std::string& name);

    // Turns the device; the interface follows where the device stands upright or on its side.
    void orient(int deviceOrientation);

    bool classExists(const std::string& name) const;
    bool bannerHasFiveArgumentCall() const;
    bool runsPlainFrontDisplayCall() const;
    bool runsArgumentFrontDisplayCall() const;

    static std::optional<double> versionForRelease(const std::string& release);
    // Every release the table knows, oldest first.
    static std::vector<std::string> releaseNames();
};

} // namespace platform
