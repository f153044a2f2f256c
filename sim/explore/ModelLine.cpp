/*
 * Starts a line's working state from the state before it and applies level and settings-file
 * effects, where an empty optional means an effect whose value cannot be predicted.
 */
#include <explore/ModelLine.h>

#include <explore/Prediction.h>
#include <protocol/DeviceState.h>

namespace sim::explore {
namespace {

std::optional<float> levelOf(const nlohmann::json& value) {
    if (auto number = Prediction::number(value))
        return static_cast<float>(*number);
    return std::nullopt;
}

} // namespace

ModelLine::ModelLine(const Profile& profile, const nlohmann::json& before,
                     const nlohmann::json& answer, Prediction& prediction)
    : profile(profile), before(before), answer(answer), prediction(prediction),
      now(before.value(DeviceState::kTime, 0.0)),
      file(before.value(DeviceState::kSettingsFile, nlohmann::json())),
      level(levelOf(before.value(DeviceState::kBrightness, nlohmann::json()))) {}

// levelsKnown does not come back here: after one unknown level, a later known one restores level
// but is not added to levelsSet.
void ModelLine::setLevel(std::optional<float> value) {
    if (!value) {
        levelsKnown = false;
        level.reset();
        return;
    }
    if (levelsKnown)
        levelsSet.push_back(*value);
    level = value;
}

// An unknown value leaves file as it was and only clears fileKnown; a known one first turns a
// missing or non-object file into an empty dictionary.
void ModelLine::write(const std::string& key, std::optional<nlohmann::json> value) {
    if (!value) {
        fileKnown = false;
        return;
    }
    if (!file.is_object())
        file = nlohmann::json::object();
    file[key] = std::move(*value);
}

int ModelLine::stateInteger(const char* key, int fallback) const {
    auto found = before.find(key);
    return found != before.end() && found->is_number_integer() ? found->get<int>() : fallback;
}

} // namespace sim::explore
