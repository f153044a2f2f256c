#pragma once

#include <explore/SessionGenerator.h>
#include <explore/Violation.h>

#include <script/LineError.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sim {
class HostLauncher;
class SimulatedDevice;
} // namespace sim

namespace sim::explore {

// Runs sessions on devices of this process, one at a time, each on a fresh root: with the
// promises checked after every line, replayed with none, or through the page's dispatch.
class SessionRunner final {
  public:
    struct Settings {
        std::filesystem::path package;
        std::filesystem::path hostExecutable;
        std::filesystem::path work; // the folder the devices' roots are made in
        double requestTimeout = 5;
    };
    // A host that gave no answer in time, or was killed without being asked to, is given this
    // many times the time limit once more before its session is judged by it: a machine under
    // load starves a host without anything being wrong with it.
    static constexpr double kRetryFactor = 4;
    struct Outcome {
        // The lines that ran: an action that failed as a line does (a key that is not there, a
        // touch with no finger) is left out, having done nothing.
        Session session;
        std::optional<Violation> violation; // the first promise broken
        // A line of the setup failed: the session breaks no promise.
        std::string lineFailed;
        nlohmann::json state; // after the last line
        std::size_t actions = 0;
        // A process hung or was killed on the way (the violation, if there is one, says how):
        // what a machine under load can do to a sound host.
        bool starvable = false;
        std::optional<LineError> failure; // how it hung or died
        // Judged no further: a process was starved twice, at the normal and the longer limit.
        bool unjudged = false;
        // What was seen of slow processes on the way, for the report.
        std::vector<std::string> seen;
        // What the model of the extension said it could not predict.
        std::vector<std::string> unpredicted;
    };

    explicit SessionRunner(Settings settings);

    // The session's lines with the promises checked after each, up to the first broken. Given
    // a generator, its actions are asked for up to its length.
    Outcome check(const Session& session, SessionGenerator* generator = nullptr);
    Outcome check2(const Session& session, SessionGenerator* generator, SimulatedDevice& d,
                   const std::filesystem::path& p, struct Tm& tm);
    // The state after the lines, run again on a fresh device with nothing checked, or the
    // failure of the line that failed.
    struct Replay {
        nlohmann::json state;
        std::optional<LineError> failure;
    };
    Replay replay(const Session& session);
    // The state after the actions, run through the page's dispatch on a device booted with the
    // setup's device line, or the first line the page refused.
    struct PageRun {
        nlohmann::json state;
        std::string refused;
        std::optional<LineError> failure; // the device failed the line
    };
    PageRun onPage(const Session& session);
    // The session's lines checked, a process starved on the way given its second chance, and,
    // when `again`, the same session again on a fresh device and through the page.
    Outcome checkWhole(const Session& session, SessionGenerator* generator = nullptr,
                       bool again = true);

  private:
    class Root final {
      public:
        explicit Root(std::filesystem::path path);
        ~Root();
        Root(const Root&) = delete;
        Root& operator=(const Root&) = delete;
        const std::filesystem::path& path() const { return path_; }

      private:
        std::filesystem::path path_;
    };
    Root freshRoot(const char* name);
    // A fresh device on a fresh root, the package taken from the root it was installed in once.
    LineResult<std::unique_ptr<SimulatedDevice>> freshDevice(const Root& root);
    // Runs the work with the longer time limit a starved process is given.
    template <typename Work> auto patiently(Work work);
    // A fresh check of the lines, for a session whose process was starved.
    Outcome recheck(Outcome starved, SessionGenerator* generator);

    Settings settings_;
    std::size_t roots_ = 0;
    // The root the package was installed in, once; none until then, or when it cannot be (the
    // first boot then says why).
    std::unique_ptr<Root> installed_;
    bool installTried_ = false;
    // Starts the devices' processes ready loaded, for every device of this runner.
    std::shared_ptr<HostLauncher> launcher_;
};

} // namespace sim::explore
