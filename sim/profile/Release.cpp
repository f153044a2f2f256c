/*
 * Parses dotted release numbers, writes them back as text and matches them against the device
 * profile table. Lookups compare parsed numbers, not spellings. The table's own names go through
 * the same parser, so every name in the table must be one it accepts.
 */
#include <profile/Release.h>

#include <script/NumberWord.h>
#include <support/Text.h>

namespace sim {
namespace {

constexpr int kLargestPart = 999;

// One part of a release number: digits only, no sign, no more than the largest part.
std::optional<int> parsePart(const std::string& text) {
    auto value = parseDecimal<unsigned>(text);
    if (!value || *value > kLargestPart)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

std::optional<Release> Release::parse(const std::string& text) {
    int parts[3] = {0, 0, 0};
    std::size_t start = 0;
    for (int index = 0; index < 3; ++index) {
        auto dot = text.find('.', start);
        auto part = parsePart(text.substr(start, dot == std::string::npos ? dot : dot - start));
        if (!part)
            return std::nullopt;
        parts[index] = *part;
        if (dot == std::string::npos)
            return Release{parts[0], parts[1], parts[2]};
        start = dot + 1;
    }
    return std::nullopt; // a fourth part
}

Release Release::ofProfile(const platform::DeviceProfile& profile) {
    // A name the table doesn't list is passed over even if it reads as a release; the
    // CoreFoundation number then decides.
    if (platform::DeviceProfile::versionForRelease(profile.release))
        if (auto named = parse(profile.release))
            return *named;
    Release reached;
    // The last match wins, so this relies on the table listing releases from oldest to newest.
    for (const auto& name : platform::DeviceProfile::releaseNames())
        if (*platform::DeviceProfile::versionForRelease(name) <= profile.cfVersion)
            reached = *parse(name);
    return reached;
}

std::optional<std::string> Release::tableName(const std::string& text) {
    auto release = parse(text);
    if (!release)
        return std::nullopt;
    for (const auto& name : platform::DeviceProfile::releaseNames())
        if (*parse(name) == *release)
            return name;
    return std::nullopt;
}

std::string Release::tableKnows() {
    return "the profile table knows " + join(platform::DeviceProfile::releaseNames(), ", ");
}

std::string Release::text() const {
    std::string text = std::to_string(major) + "." + std::to_string(minor);
    // 9.0.0 reads 9.0; 10.3.1 keeps its patch.
    return patch ? text + "." + std::to_string(patch) : text;
}

} // namespace sim
