#pragma once

#include <explore/SessionModel.h>
#include <explore/Violation.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// The promises the device keeps after every line of every session, whatever came before:
// its processes live unless the session stopped them, every answer and state is JSON, the
// settings file stays a property list and keeps the keys nobody removed, the level is a number
// and is in range wherever the system corrects it, a swipe moves it no further than the finger
// went, and the overlay closes at what closes it.
class Promises final {
  public:
    struct Step {
        const std::vector<std::string>& words;
        const nlohmann::json& answer;
        const nlohmann::json& before;
        const nlohmann::json& after;
    };

    // The device root, where the settings file is looked at as a file.
    explicit Promises(std::filesystem::path root) : root_(std::move(root)) {}

    // The first promise the step broke, judged with what the session had done before it.
    std::optional<Violation> check(const SessionModel& model, const Step& step) const;

    // Whether the value survives being written as JSON and read back.
    static bool wellFormed(const nlohmann::json& value);
    // The level a move of the finger to x, y sets from `level`, where it is known.
    static std::optional<float> levelAfterMove(const SessionModel::Finger& finger, double x,
                                               double y, const nlohmann::json& before, float level);

    static constexpr const char* kSettingsPath =
        "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
    static constexpr const char* kDomain = "com.tovalde.halviopro";

  private:
    std::optional<Violation> alive(const SessionModel& model, const Step& step) const;
    std::optional<Violation> json(const Step& step) const;
    std::optional<Violation> propertyList(const Step& step) const;
    std::optional<Violation> keys(const Step& step) const;
    std::optional<Violation> overlay(const SessionModel& model, const Step& step) const;
    std::optional<Violation> range(const SessionModel& model, const Step& step) const;
    std::optional<Violation> swipe(const SessionModel& model, const Step& step) const;

    std::filesystem::path root_;
};

} // namespace sim::explore
