#include <matrix/MatrixCombination.h>

#include <support/Text.h>

namespace sim {

std::vector<std::string> MatrixCombination::deviceSettings() const {
    std::vector<std::string> settings;
    if (!pinsRelease())
        settings.push_back("ios=" + release);
    if (!pinsIdiom())
        settings.push_back("idiom=" + idiom);
    if (orientation && !pinsOrientation())
        settings.push_back("orientation=" + *orientation);
    return settings;
}

std::string MatrixCombination::pinsText(const std::map<std::string, std::string>& pinned) {
    return join(pinned, " ", [](const auto& pin) { return pin.first + "=" + pin.second; });
}

std::string MatrixCombination::name() const {
    return release + " " + idiom + (orientation ? " orientation " + *orientation : "");
}

std::vector<MatrixCombination>
MatrixCombination::every(const std::vector<std::string>& releases,
                         const std::vector<std::string>& idioms,
                         const std::vector<std::string>& orientations) {
    std::vector<MatrixCombination> combinations;
    for (const auto& release : releases)
        for (const auto& idiom : idioms) {
            if (orientations.empty())
                combinations.push_back({release, idiom, std::nullopt});
            for (const auto& orientation : orientations)
                combinations.push_back({release, idiom, orientation});
        }
    return combinations;
}

} // namespace sim
