/*
 * Holds the table of settings keys with their type flags, and answers questions about a key from
 * it. Looking up a flag and testing whether a key is read both go through typeFlagOf, which treats
 * every application's key as the one placeholder entry.
 */
#include <defaults/TweakSettingsKeys.h>

#include <script/Suggest.h>

namespace sim {
namespace {

const std::string kApplicationKey = std::string(TweakSettingsKeys::kDisablePrefix) + "BUNDLEID";

// An application's key: the prefix and a bundle identifier.
bool applicationKey(const std::string& key) {
    // The bare prefix, with no identifier after it, does not count.
    const std::string prefix = TweakSettingsKeys::kDisablePrefix;
    return key.size() > prefix.size() && key.starts_with(prefix);
}

} // namespace

const std::vector<TweakSettingsKeys::Key>& TweakSettingsKeys::keys() {
    static const std::vector<Key> table = {
        {"enabled", "-bool"},       {"autoDismiss", "-bool"}, {"dismissTime", "-float"},
        {"alertStyle", "-int"},     {"setAlpha", "-float"},   {"landscape", "-bool"},
        {"lumaStep", "-bool"},      {"Increment", "-float"},  {"forceMode", "-bool"},
        {kApplicationKey, "-bool"},
    };
    return table;
}

const std::vector<std::string>& TweakSettingsKeys::notifications() {
    static const std::vector<std::string> names = {"com.tovalde.halviopro.preferencechanged",
                                                   "com.tovalde.halviopro-switchOn",
                                                   "com.tovalde.halviopro-switchOff"};
    return names;
}

std::string TweakSettingsKeys::typeFlagOf(const std::string& key) {
    // "HVDisable-a.b" is looked up as "HVDisable-BUNDLEID" and so gets -bool.
    const std::string named = applicationKey(key) ? kApplicationKey : key;
    for (const auto& one : keys())
        if (one.name == named)
            return one.typeFlag;
    return {};
}

bool TweakSettingsKeys::read(const std::string& key) {
    // Relies on every entry in the table having a flag that isn't empty.
    return !typeFlagOf(key).empty();
}

std::string TweakSettingsKeys::unreadKey(const std::string& key) {
    std::vector<std::string> names;
    // For a key with a hyphen, the placeholder is replaced by the right prefix and the key's own
    // ending, so "HVDisabel-a.b" is compared with "HVDisable-a.b" and the suggestion can name the
    // user's application.
    for (const auto& one : keys())
        names.push_back(one.name == kApplicationKey && key.find('-') != std::string::npos
                            ? kDisablePrefix + key.substr(key.find('-') + 1)
                            : one.name);
    const std::string text =
        "wrote the key '" + key + "', which nothing reads in " + kDomain + "; ";
    if (auto near = didYouMean(key, names); !near.empty())
        return text + near;
    // With no near match, the names are listed as the table has them, placeholder included.
    std::vector<std::string> every;
    for (const auto& one : keys())
        every.push_back(one.name);
    return text + "a key read is one of " + listNames(every);
}

} // namespace sim
