/*
 * Maps release names to CoreFoundation versions and answers what a device of a given version
 * offers. Picking a release stores its name and version together; the later questions about
 * classes and calls compare only the version with a few thresholds. Settings in the profile itself
 * are looked at first and override what the version implies.
 */
#include <Device/DeviceProfile.h>

#include <algorithm>
#include <map>

namespace platform {
namespace {

// These equal the table's entries for 7.0, 8.2 and 10.0, and the comparisons count equality as the
// newer side, so a threshold and its entry must change together.
constexpr double kIOS7 = 847.20;
constexpr double kIOS8_2 = 1142.16;
constexpr double kIOS10 = 1348.00;

const std::map<std::string, double>& releases() {
    static const std::map<std::string, double> table = {
        {"5.0", 675.00},   {"6.0", 793.00},   {"6.1", 793.00},   {"7.0", 847.20},
        {"7.1", 847.24},   {"8.0", 1140.10},  {"8.1", 1141.14},  {"8.2", 1142.16},
        {"8.3", 1144.17},  {"8.4", 1145.15},  {"9.0", 1240.10},  {"9.1", 1241.11},
        {"9.2", 1242.13},  {"9.3", 1280.30},  {"10.0", 1348.00}, {"10.2", 1348.22},
        {"10.3", 1349.56}, {"11.0", 1443.00}, {"11.1", 1445.32}, {"11.2", 1450.14},
        {"11.3", 1452.23}, {"12.0", 1556.00}, {"12.1", 1560.10}, {"13.0", 1665.15},
    };
    return table;
}

} // namespace

const char* idiomName(Idiom idiom) {
    return idiom == Idiom::pad ? "pad" : "phone";
}

// Matches through idiomName, so both directions share one spelling; the match is exact and
// case-sensitive.
std::optional<Idiom> idiomNamed(const std::string& word) {
    for (Idiom idiom : {Idiom::phone, Idiom::pad})
        if (word == idiomName(idiom))
            return idiom;
    return std::nullopt;
}

bool DeviceProfile::setRelease(const std::string& name) {
    auto version = versionForRelease(name);
    if (!version)
        return false;
    release = name;
    cfVersion = *version;
    return true;
}

// After orient(3) and then orient(5), orientation is 5 and interfaceOrientation is still 3.
void DeviceProfile::orient(int deviceOrientation) {
    orientation = deviceOrientation;
    if (deviceOrientation >= 1 && deviceOrientation <= 4)
        interfaceOrientation = deviceOrientation;
}

bool DeviceProfile::classExists(const std::string& name) const {
    // A name in both sets counts as missing, because this test comes first.
    if (missing.contains(name))
        return false;
    if (present.contains(name))
        return true;
    // The lock controller of old releases gave way to the lock-screen manager in iOS 7, and the
    // banner controller to a new notification system in iOS 10.
    if (name == "SBAwayController")
        return cfVersion < kIOS7;
    if (name == "SBBulletinBannerController")
        return cfVersion < kIOS10;
    return true;
}

bool DeviceProfile::bannerHasFiveArgumentCall() const {
    // Unless banner5 is set, 8.1 (1141.14) gives false and 8.2 (1142.16) gives true.
    return banner5.value_or(cfVersion >= kIOS8_2);
}

bool DeviceProfile::runsPlainFrontDisplayCall() const {
    if (frontCalls.empty())
        return cfVersion < kIOS7;
    // Only "arg" rules the plain call out, so "both" passes here and in the argument test below.
    return frontCalls != "arg";
}

bool DeviceProfile::runsArgumentFrontDisplayCall() const {
    if (frontCalls.empty())
        return cfVersion >= kIOS7;
    return frontCalls != "plain";
}

std::optional<double> DeviceProfile::versionForRelease(const std::string& release) {
    auto found = releases().find(release);
    if (found == releases().end())
        return std::nullopt;
    return found->second;
}

std::vector<std::string> DeviceProfile::releaseNames() {
    std::vector<std::string> names;
    for (const auto& [name, version] : releases())
        names.push_back(name);
    // Names sort as text ("10.0" before "5.0"); versions sort as releases do.
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // 6.0 and 6.1 share 793.00, so the stable sort keeps them in the map's text order.
        return releases().at(a) < releases().at(b);
    });
    return names;
}

} // namespace platform
