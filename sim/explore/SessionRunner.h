#pragma once

#include "SessionGenerator.h"
#include "Violation.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
    struct Outcome {
        // The lines that ran: an action that failed as a line does (a key that is not there, a
        // touch with no finger) is left out, having done nothing.
        Session session;
        std::optional<Violation> violation; // the first promise broken
        // A line of the setup failed: the session breaks no promise.
        std::string lineFailed;
        nlohmann::json state; // after the last line
        std::size_t actions = 0;
    };

    explicit SessionRunner(Settings settings);

    // The session's lines with the promises checked after each, up to the first broken. Given
    // a generator, its actions are asked for up to its length.
    Outcome check(const Session& session, SessionGenerator* generator = nullptr);
    // The state after the lines, run again on a fresh device with nothing checked; a failed line
    // is a ScriptFailure.
    nlohmann::json replay(const Session& session);
    // The state after the actions, run through the page's dispatch on a device booted with the
    // setup's device line, or the first line the page refused.
    struct PageRun {
        nlohmann::json state;
        std::string refused;
    };
    PageRun onPage(const Session& session);
    // A fully checked session: the lines, then the same session again and through the page.
    Outcome checkWhole(const Session& session, SessionGenerator* generator = nullptr);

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

    Settings settings_;
    std::size_t roots_ = 0;
};

} // namespace sim::explore
