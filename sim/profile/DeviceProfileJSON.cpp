/*
 * Converts a DeviceProfile to a JSON object and back through the two functions the JSON library
 * finds by argument-dependent lookup. Both sides spell the keys out, so a key added or renamed in
 * one must change in the other. from_json looks keys up with at, so a missing one throws, and it
 * fills the profile field by field, so after an exception the profile can hold a mix of old and
 * new values.
 */
#include <profile/DeviceProfileJSON.h>

namespace platform {
namespace {

// The JSON library turns a real into an int by a plain cast, undefined outside int's range;
// a profile holds only whole numbers there, so anything else is refused as a wrong type.
int wholeNumber(const nlohmann::json& value) {
    // The test is on the stored kind, not the value: 3 passes, while 3.0 is held as a real and is
    // refused.
    if (!value.is_number_integer())
        throw nlohmann::json::type_error::create(302, "a whole number was expected", &value);
    return value.get<int>();
}

// Checked before the cast, because a cast alone would turn a number such as 7 into an Idiom that
// names neither phone nor pad.
Idiom idiomOf(const nlohmann::json& value) {
    int number = wholeNumber(value);
    if (number != static_cast<int>(Idiom::phone) && number != static_cast<int>(Idiom::pad))
        throw nlohmann::json::type_error::create(302, "an idiom was expected", &value);
    return static_cast<Idiom>(number);
}

} // namespace

void to_json(nlohmann::json& json, const DeviceProfile& profile) {
    json = {{"release", profile.release},
            {"cf", profile.cfVersion},
            {"screen", {profile.screenWidth, profile.screenHeight}},
            {"scale", profile.scale},
            {"idiom", static_cast<int>(profile.idiom)},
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
    // An unset option is written as null, so the key is there for from_json to find.
    json["banner5"] = profile.banner5 ? nlohmann::json(*profile.banner5) : nlohmann::json();
}

void from_json(const nlohmann::json& json, DeviceProfile& profile) {
    json.at("release").get_to(profile.release);
    json.at("cf").get_to(profile.cfVersion);
    // The screen is an array of width, then height; a shorter array throws.
    profile.screenWidth = json.at("screen").at(0).get<double>();
    profile.screenHeight = json.at("screen").at(1).get<double>();
    json.at("scale").get_to(profile.scale);
    profile.idiom = idiomOf(json.at("idiom"));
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
    // Only a boolean sets the option; null leaves it as the caller's profile had it.
    if (json.at("banner5").is_boolean())
        profile.banner5 = json.at("banner5").get<bool>();
}

} // namespace platform
