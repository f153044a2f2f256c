#pragma once

#include <device/HostLauncher.h>
#include <device/HostProcess.h>
#include <protocol/HostRequests.h>
#include <script/LineError.h>

#include <Device/DeviceProfile.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace sim {

// A device: its root, its profile, the processes running on it and the clock they share. Every
// call returns only when what it set off has settled in every process: the events delivered,
// the Darwin posts those made, and what their observers did. What the device cannot do is an
// error of kind Device, or Hung or Crashed for a process that did not answer in time or died:
// the device's failure, not the script's.
class SimulatedDevice final {
  public:
    using Clock = HostProcess::Clock;
    // The longest wait the virtual clock takes at once, in seconds (about 31 years): the clock
    // is a double, and past some 1e15 seconds a millisecond no longer moves it.
    static constexpr double kLongestWait = 1e9;

    // The device's folders exist from here on, as a phone's root does before SpringBoard
    // starts; an error (kind Device) when they cannot be made. The package, a Debian archive
    // or a folder holding one unpacked, is installed at the first boot.
    static LineResult<std::unique_ptr<SimulatedDevice>> make(std::filesystem::path root,
                                                             std::filesystem::path package,
                                                             std::filesystem::path hostExecutable);

    platform::DeviceProfile& profile() { return profile_; }
    const std::filesystem::path& root() const { return root_; }
    bool booted() const { return booted_; }
    double now() const { return now_; }
    // How each process that is down ended, by name, until it is started again.
    const std::map<std::string, std::string>& endings() const { return endings_; }
    // Where a fatal signal struck a process that is down, when one did and it was read: what a
    // line that fails once it has died most likely fails of.
    Stack stackOfTheDead() const;
    // How long a process may take over one request before it is killed as hung.
    void setRequestTimeout(Clock::duration limit) { requestTimeout_ = limit; }
    // The process (SpringBoard or Settings) that waits at each start for a debugger to attach;
    // its requests have no time limit.
    void setDebuggedProcess(std::string name) { debugged_ = std::move(name); }
    // A command of halvio's own wrote a file behind the processes' backs, which what they show
    // may rest on.
    void noteFilesWritten() { settingsState_.reset(); }
    // Processes are started by the launcher from here on, where it can.
    void setLauncher(std::shared_ptr<HostLauncher> launcher) { launcher_ = std::move(launcher); }
    // Called with each console line a process prints, after it is shown and logged.
    std::function<void(const std::string& process, const std::string& line)> on_console;

    LineResult<void> boot();
    LineResult<void> respring();
    // Installs the package into the root now, as the first boot would; an error (kind Device)
    // when it cannot.
    LineResult<void> install();
    // Takes the package as another root has it installed, its files linked rather than copied,
    // in place of installing it: a root made once for many devices. Every writer on a device
    // replaces a file whole (a new file renamed or linked in), so no device changes another's.
    LineResult<void> installLike(const std::filesystem::path& installed);
    // A request to the process that serves it; its answer.
    template <request::OneProcessRequest Request>
    LineResult<typename Request::Answer> send(const Request& request) {
        return send(Request::process, request);
    }
    // Makes a running process die as a crash would; how it ended.
    LineResult<std::string> crash(const std::string& process);
    LineResult<void> postDarwinNotification(const std::string& name);
    LineResult<void> wait(double seconds);
    // Moves the clock to the very time given, as a wait does.
    LineResult<void> waitUntil(double time);
    LineResult<nlohmann::json> state();
    // A caller's copy of the levels of an earlier state: how many, and of which start of the
    // device's processes.
    struct LevelsHeld {
        std::size_t count = 0;
        std::uint64_t launch = 0;
    };
    // The state with only the levels (and their times) past those held, when they are of the
    // same start of SpringBoard; "levelsFrom" says where they begin (0: all of them). `held`
    // then stands for the whole.
    LineResult<nlohmann::json> stateSince(LevelsHeld& held);

  private:
    SimulatedDevice(std::filesystem::path root, std::filesystem::path package,
                    std::filesystem::path hostExecutable);

    template <request::HostRequest Request>
    LineResult<typename Request::Answer> send(const std::string& process, const Request& request) {
        auto answer =
            request::decodeAnswer<Request>(TRY(sendEncoded(process, request::encode(request))));
        if (!answer)
            return LineError::device(process +
                                     " answered so that halvio cannot read it: " + answer.error());
        return std::move(*answer);
    }
    LineResult<nlohmann::json> sendEncoded(const std::string& process,
                                           const nlohmann::json& request);
    LineResult<nlohmann::json> state(std::optional<std::size_t> levelsFrom);
    LineResult<void> start(const std::string& name);
    // The process's reply; none when it died on the way.
    LineResult<std::optional<request::Reply>> exchange(HostProcess& process,
                                                       const nlohmann::json& request);
    LineResult<void> exchangeInBackground(HostProcess& process, const nlohmann::json& request);
    LineResult<void> settle();
    LineResult<void> bringForward(const std::string& url);
    LineResult<HostProcess*> running(const std::string& name);
    HostProcess::ConsoleLine consoleOf(const std::string& process);
    void reportDeath(const HostProcess& process);
    LineError deathOf(const std::string& name, std::string message);

    std::filesystem::path root_;
    std::filesystem::path package_;
    std::filesystem::path hostExecutable_;
    platform::DeviceProfile profile_;
    Clock::duration requestTimeout_ = std::chrono::seconds(5);
    bool booted_ = false;
    bool installed_ = false;
    double now_ = 0;
    std::shared_ptr<HostLauncher> launcher_;
    std::map<std::string, std::unique_ptr<HostProcess>> processes_;
    std::uint64_t launches_ = 0; // processes started so far
    std::map<std::string, std::string> endings_;
    std::map<std::string, Stack> stacks_; // where a fatal signal struck each that died of one
    std::string debugged_;
    std::deque<std::string> pendingPosts_;
    std::vector<std::string> darwinPosts_;
    std::deque<std::string> pendingOpens_;
    std::vector<std::string> openedURLs_;
    // The first request made on the way that failed, reported once everything has settled.
    std::optional<std::string> backgroundFailure_;
    // Settings' last answer to a whole state, while nothing was asked of it since and no command
    // of halvio's own wrote a file: a process acts only on a request, and what Settings shows
    // rests on no file but the panes' entries. (SpringBoard's switch reads the settings file,
    // which Settings may write, so SpringBoard is asked every time.)
    std::optional<nlohmann::json> settingsState_;
};

} // namespace sim
