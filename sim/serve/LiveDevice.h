#pragma once

#include <serve/LineLog.h>
#include <serve/ScriptRecorder.h>

#include <device/LogFollower.h>
#include <device/SimulatedDevice.h>
#include <device/TemporaryRoot.h>
#include <runner/LineOutcome.h>
#include <trace/TraceWriter.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sim::serve {

// A device driven live from the page: its clock follows the wall clock (or stands, paused, and
// moves only by wait lines), every action is a halvio line run through the same command table
// and runner as a script, and what the page did is recorded as a script. Everything here is
// safe to call from the server's threads; the device itself is driven by one at a time.
class LiveDevice final {
  public:
    struct Options {
        std::filesystem::path root; // empty: a temporary root, removed at the end
        std::filesystem::path package;
        std::filesystem::path hostExecutable;
        std::chrono::duration<double> requestTimeout{5};
        std::vector<std::string> profile; // KEY=VALUE settings of the device line
        bool live = true;                 // false: the clock stands from the start
        std::string debugHost = {};       // the process that waits for a debugger at each start
        // A root the package is installed in, which the device takes it from (linked), and a
        // launcher its processes are started by; none: the package installed at the first
        // boot, the processes started anew.
        std::filesystem::path installed = {};
        std::shared_ptr<HostLauncher> launcher = {};
    };
    // Where one reader of the updates has got to.
    struct Cursor {
        std::uint64_t version = 0;
        std::size_t generation = 0;
        std::size_t script = 0;
        std::size_t console = 0;
        std::size_t log = 0;
    };

    // Boots the device with the profile, and starts its clock; an error when it cannot.
    static LineResult<std::unique_ptr<LiveDevice>> make(Options options);
    ~LiveDevice();
    LiveDevice(const LiveDevice&) = delete;
    LiveDevice& operator=(const LiveDevice&) = delete;

    // One line from the page, recorded when it changed something and succeeded.
    LineOutcome run(const std::string& text);
    // A new device with the given profile settings, booted; the recording starts again.
    LineOutcome boot(const std::vector<std::string>& settings);
    // The clock follows the wall clock (live), or stands (paused).
    void setLive(bool live);
    // The recording as a script to download; with expectations, expect lines for what the
    // device shows now.
    std::string script(bool expectations);
    // Every line run since the boot, with the state after it, as a trace for halvio show.
    std::string trace();
    // Everything the page shows, at once.
    nlohmann::json snapshot();
    // The next update for a reader once there is one newer than its cursor, as a JSON text;
    // nothing when none came within the limit, or the device is stopping.
    std::optional<std::string> nextUpdate(Cursor& cursor, std::chrono::milliseconds limit);
    // Wakes every reader and stops the clock.
    void stop();
    bool stopping() const;

  private:
    using Lock = std::unique_lock<std::mutex>;

    explicit LiveDevice(Options options);
    LineResult<void> open();
    LineOutcome makeDevice(const std::vector<std::string>& settings);
    LineOutcome runLocked(const std::string& text, bool record);
    void traceLine(const std::string& text, double before, const LineOutcome& outcome);
    void catchUp();
    void runClock();
    void publish();
    void readDeviceLog();
    std::vector<std::string> expectations();
    nlohmann::json status() const;
    double now() const;

    Options options_;
    std::unique_ptr<TemporaryRoot> temporary_;
    std::filesystem::path root_;
    // None when the last boot could not make one (its root refused a folder, say); the reason
    // is what every line and the state answer until a boot makes one.
    std::unique_ptr<SimulatedDevice> device_;
    std::string noDevice_;
    nlohmann::json lastProfile_; // the last device's, which the page draws while there is none
    ScriptRecorder recorder_;
    std::ostringstream traceText_;
    std::unique_ptr<TraceWriter> trace_;
    int traceLines_ = 0;
    double traced_ = 0; // the virtual time of the trace's last line
    LineLog console_{2000};
    LineLog log_{2000};
    LogFollower logFollower_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t version_ = 0;
    std::string stateText_ = "null";
    bool live_ = true;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point ticked_;
    std::int64_t sinceRecorded_ = 0; // live milliseconds since the recording's last line
    std::thread clock_;
};

} // namespace sim::serve
