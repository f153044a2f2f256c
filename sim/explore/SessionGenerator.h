#pragma once

#include <explore/ExploreRandom.h>
#include <explore/SessionModel.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace sim::explore {

// A session: what is set before boot (the device line, tweaks put in place), then what a person
// and the system do, one halvio line each.
struct Session {
    std::vector<std::string> setup; // boot is the last of them
    std::vector<std::string> actions;

    std::vector<std::string> lines() const;
};

// Makes sessions of the actions a person and the system can take: Activator events, touches and
// swipes of every shape, apps coming to the front, the lock, rotations, waits short and long,
// the switch, the pane's rows and sheets, writes of the settings of right and wrong types, a
// file removed, resprings and crashes. Each action is chosen from what the device shows now,
// with weights that keep the overlay up and a finger on it long enough to reach deep states.
class SessionGenerator final {
  public:
    struct Settings {
        std::vector<std::string> releases;
        std::vector<std::string> idioms;
        std::vector<std::filesystem::path> tweaks; // each with its filter plist beside it
    };

    SessionGenerator(const Settings& settings, std::uint64_t seed);

    // The setup, and how many actions the session is to have.
    Session start();
    std::size_t length() const { return length_; }
    // The next action, from the state the device is in and what the session did so far.
    std::string next(const SessionModel& model, const nlohmann::json& state);

  private:
    std::string touch(const SessionModel& model, const nlohmann::json& state);
    std::string write(const nlohmann::json& state);
    std::string pane(const nlohmann::json& state);
    std::string organizer();
    std::string typedValue(const std::string& key);
    std::string point(const nlohmann::json& state);

    const Settings& settings_;
    ExploreRandom random_;
    std::size_t length_ = 0;
    std::string last_; // the action asked for last
};

} // namespace sim::explore
