#include <matrix/MatrixScript.h>

#include <profile/DeviceSettings.h>
#include <profile/LineGuard.h>
#include <profile/Release.h>
#include <script/ScriptLine.h>

#include <algorithm>
#include <fstream>

namespace sim {
namespace {

// The device keys that stand for an axis of the matrix.
constexpr const char* kAxisKeys[] = {"ios", "cf", "idiom", "orientation"};

bool isAxisKey(const std::string& key) {
    return std::find(std::begin(kAxisKeys), std::end(kAxisKeys), key) != std::end(kAxisKeys);
}

// The release a pinned device runs, as the rows name it: for ios= or cf= the release the device
// stands at, else the value as written (a bad value fails the run on its line).
std::string pinnedRelease(const std::map<std::string, std::string>& pinned) {
    platform::DeviceProfile profile;
    for (const char* key : {"ios", "cf"})
        if (auto value = pinned.find(key); value != pinned.end())
            if (!setDeviceSetting(profile, key, value->second))
                return value->second;
    return Release::ofProfile(profile).text();
}

} // namespace

platform::ErrorOr<MatrixScript> MatrixScript::read(const std::string& name,
                                                   const std::filesystem::path& path) {
    std::ifstream input(path);
    std::error_code folder;
    if (!input || std::filesystem::is_directory(path, folder))
        return platform::Error{"cannot read the script " + name};
    MatrixScript script;
    script.name_ = name;
    script.path_ = path;
    for (std::string line; std::getline(input, line);) {
        script.lines_.push_back(line);
        if (auto read = script.readLine(line); !read)
            return platform::Error{name + ":" + std::to_string(script.lines_.size()) + ": " +
                                   read.error()};
    }
    return script;
}

// A line that does not split has no guard or setting to read; each run stops on it.
platform::ErrorOr<void> MatrixScript::readLine(const std::string& line) {
    auto split = splitScriptLine(line);
    if (!split || split->words.empty())
        return {};
    const auto command = LineGuard::split(split->words.front());
    if (command.guard)
        TRY(LineGuard::parse(*command.guard));
    if (command.name != "device")
        return {};
    for (std::size_t i = 1; i < split->words.size(); ++i) {
        const auto& word = split->words[i];
        const auto equals = word.find('=');
        const std::string key = word.substr(0, equals);
        if (equals == std::string::npos || !isAxisKey(key))
            continue;
        // Its rows would stand on the guard's answer, which no row can show.
        if (command.guard)
            return platform::Error{"a guarded device line sets " + key +
                                   "=, which the matrix sets for each row; set it on a line "
                                   "without a guard to pin it, or leave it to the matrix"};
        pinned_[key] = word.substr(equals + 1);
    }
    return {};
}

std::vector<MatrixCombination>
MatrixScript::combinations(const std::vector<std::string>& releases,
                           const std::vector<std::string>& idioms,
                           const std::vector<std::string>& orientations) const {
    const bool release = pinned_.contains("ios") || pinned_.contains("cf");
    const auto idiom = pinned_.find("idiom");
    const auto orientation = pinned_.find("orientation");
    auto combinations = MatrixCombination::every(
        release ? std::vector<std::string>{pinnedRelease(pinned_)} : releases,
        idiom != pinned_.end() ? std::vector<std::string>{idiom->second} : idioms,
        orientation != pinned_.end() && !orientations.empty()
            ? std::vector<std::string>{orientation->second}
            : orientations);
    // The orientation is pinned only where it is an axis; elsewhere it is the script's anyway.
    auto shown = pinned_;
    if (orientations.empty())
        shown.erase("orientation");
    for (auto& combination : combinations)
        combination.pinned = shown;
    return combinations;
}

} // namespace sim
