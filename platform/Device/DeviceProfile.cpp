#include <Device/DeviceProfile.h>

#include <charconv>
#include <cmath>
#include <map>
#include <sstream>

namespace platform {
namespace {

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

std::optional<double> parseNumber(const std::string& text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

std::optional<std::string> setNumber(double& field, const std::string& key,
                                     const std::string& value, double low, double high) {
    auto number = parseNumber(value);
    if (!number || *number < low || *number > high)
        return key + "= takes a number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", not '" + value + "'";
    field = *number;
    return std::nullopt;
}

std::optional<std::string> setScreen(DeviceProfile& profile, const std::string& value) {
    auto x = value.find('x');
    auto width = parseNumber(value.substr(0, x));
    auto height = x == std::string::npos ? std::nullopt : parseNumber(value.substr(x + 1));
    if (!width || !height || *width <= 0 || *height <= 0 || *width > 10000 || *height > 10000)
        return "screen= takes WIDTHxHEIGHT in points, e.g. 375x667, not '" + value + "'";
    profile.screenWidth = std::min(*width, *height);
    profile.screenHeight = std::max(*width, *height);
    return std::nullopt;
}

std::optional<std::string> setYesNo(std::optional<bool>& field, const std::string& key,
                                    const std::string& value) {
    if (value != "yes" && value != "no")
        return key + "= takes yes or no, not '" + value + "'";
    field = value == "yes";
    return std::nullopt;
}

// The JSON library turns a real into an int by a plain cast, undefined outside int's range;
// a profile holds only whole numbers there, so anything else is refused as a wrong type.
int wholeNumber(const nlohmann::json& value) {
    if (!value.is_number_integer())
        throw nlohmann::json::type_error::create(302, "a whole number was expected", &value);
    return value.get<int>();
}

} // namespace

std::optional<std::string> DeviceProfile::set(const std::string& key, const std::string& value) {
    if (key == "ios") {
        auto version = versionForRelease(value);
        if (!version)
            return "ios= takes a release such as 7.0, 8.2 or 9.3, not '" + value + "'";
        release = value;
        cfVersion = *version;
        return std::nullopt;
    }
    if (key == "cf") {
        auto error = setNumber(cfVersion, key, value, 1, 100000);
        if (!error)
            release = "cf " + value;
        return error;
    }
    if (key == "screen")
        return setScreen(*this, value);
    if (key == "scale")
        return setNumber(scale, key, value, 0, 10);
    if (key == "idiom") {
        if (value != "phone" && value != "pad")
            return "idiom= takes phone or pad, not '" + value + "'";
        idiom = value == "pad" ? 1 : 0;
        return std::nullopt;
    }
    if (key == "orientation") {
        double number = 0;
        auto error = setNumber(number, key, value, 1, 6);
        if (!error && number != std::floor(number))
            error = "orientation= takes a whole number from 1 to 6, not '" + value + "'";
        if (!error)
            orient(static_cast<int>(number));
        return error;
    }
    if (key == "apps" || key == "schemes") {
        (key == "apps" ? apps : schemes) = splitList(value);
        return std::nullopt;
    }
    if (key == "missing" || key == "present") {
        auto& into = key == "missing" ? missing : present;
        auto& other = key == "missing" ? present : missing;
        for (const auto& name : splitList(value)) {
            into.insert(name);
            other.erase(name);
        }
        return std::nullopt;
    }
    if (key == "banner5")
        return setYesNo(banner5, key, value);
    if (key == "twitter" || key == "locked") {
        std::optional<bool> flag;
        auto error = setYesNo(flag, key, value);
        if (!error)
            (key == "twitter" ? twitter : locked) = *flag;
        return error;
    }
    if (key == "brightness") {
        double level = 0;
        auto error = setNumber(level, key, value, -1000, 1000);
        if (!error)
            brightness = static_cast<float>(level);
        return error;
    }
    if (key == "frontcalls") {
        if (value != "plain" && value != "arg" && value != "both")
            return "frontcalls= takes plain, arg or both, not '" + value + "'";
        frontCalls = value;
        return std::nullopt;
    }
    return "unknown device key '" + key + "'; keys: " + keysHelp();
}

void DeviceProfile::orient(int deviceOrientation) {
    orientation = deviceOrientation;
    if (deviceOrientation >= 1 && deviceOrientation <= 4)
        interfaceOrientation = deviceOrientation;
}

bool DeviceProfile::classExists(const std::string& name) const {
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
    return banner5.value_or(cfVersion >= kIOS8_2);
}

bool DeviceProfile::runsPlainFrontDisplayCall() const {
    if (frontCalls.empty())
        return cfVersion < kIOS7;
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

const char* DeviceProfile::keysHelp() {
    return "ios=RELEASE cf=NUMBER screen=WxH scale=S idiom=phone|pad orientation=1..6 "
           "apps=ID,ID schemes=a,b missing=Class,.. present=Class,.. banner5=yes|no "
           "locked=yes|no twitter=yes|no brightness=L frontcalls=plain|arg|both";
}

void to_json(nlohmann::json& json, const DeviceProfile& profile) {
    json = {{"release", profile.release},
            {"cf", profile.cfVersion},
            {"screen", {profile.screenWidth, profile.screenHeight}},
            {"scale", profile.scale},
            {"idiom", profile.idiom},
            {"orientation", profile.orientation},
            {"interface", profile.interfaceOrientation},
            {"locked", profile.locked},
            {"twitter", profile.twitter},
            {"apps", profile.apps},
            {"schemes", profile.schemes},
            {"missing", profile.missing},
            {"present", profile.present},
            {"brightness", profile.brightness},
            {"frontcalls", profile.frontCalls}};
    json["banner5"] = profile.banner5 ? nlohmann::json(*profile.banner5) : nlohmann::json();
}

void from_json(const nlohmann::json& json, DeviceProfile& profile) {
    json.at("release").get_to(profile.release);
    json.at("cf").get_to(profile.cfVersion);
    profile.screenWidth = json.at("screen").at(0).get<double>();
    profile.screenHeight = json.at("screen").at(1).get<double>();
    json.at("scale").get_to(profile.scale);
    profile.idiom = wholeNumber(json.at("idiom"));
    profile.orientation = wholeNumber(json.at("orientation"));
    profile.interfaceOrientation = wholeNumber(json.at("interface"));
    json.at("locked").get_to(profile.locked);
    json.at("twitter").get_to(profile.twitter);
    json.at("apps").get_to(profile.apps);
    json.at("schemes").get_to(profile.schemes);
    json.at("missing").get_to(profile.missing);
    json.at("present").get_to(profile.present);
    json.at("brightness").get_to(profile.brightness);
    json.at("frontcalls").get_to(profile.frontCalls);
    if (json.at("banner5").is_boolean())
        profile.banner5 = json.at("banner5").get<bool>();
}

} // namespace platform
