
/*
 * Runs a device by trading JSON requests with its host processes, one at a time, under a single
 * virtual clock. Requests go through exchange, which queues the Darwin posts and opened addresses
 * an answer carries; settle then hands these out until both queues are empty. A process that dies
 * gives an empty reply and leaves entries in endings_ and stacks_, while a hung one or an
 * unreadable answer returns as an error at once. boot installs the package unless that is done
 * already, then starts the processes; start replaces a process and counts it in launches_, by
 * which stateSince tells old levels from new.
 */
#include <device/SimulatedDevice.h>

#include <defaults/PropertyListJSON.h>
#include <device/UnpackedPackage.h>
#include <protocol/DeviceState.h>

#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Device/PackageInstaller.h>
#include <Device/SystemLog.h>
#include <Foundation/NSDictionary.h>

#include <iostream>
#include <sstream>

namespace sim {
namespace {
// The processes boot starts, in the map's key order. start looks the role up with at(), which
// throws for a name that has no entry here.
const std::map<std::string, std::string> kRoles = {{request::kSpringBoard, "springboard"},
                                                   {request::kSettings, "settings"}};
constexpr const char* kSpringBoardPreferences =
    "/var/mobile/Library/Preferences/com.apple.springboard.plist";
constexpr const char* kSettingsFile = "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
// The folders a phone has before anything runs on it.
constexpr const char* kSkeleton[] = {"/var/mobile/Library/Preferences", "/var/log"};

LineResult<void> makeSkeleton() {
    for (const std::string folder : kSkeleton) {
        auto path = platform::FileLayer::hostPath(folder);
        if (!path)
            return LineError::device("cannot make the device's folder " + folder +
                                     ": the path leads out of the device root");
        std::error_code error;
        std::filesystem::create_directories(*path, error);
        if (error)
            return LineError::device("cannot make the device's folder " + folder + " at " +
                                     path->string() + ": " + error.message());
    }
    return {};
}

// A request limit no debugging session reaches.
constexpr auto kNoLimit = std::chrono::hours(24 * 365 * 10);

std::string errorOf(const request::Reply& reply) {
    return reply.error.empty() ? "the request failed" : reply.error;
}

std::string secondsText(SimulatedDevice::Clock::duration duration) {
    std::ostringstream text;
    text << std::chrono::duration<double>(duration).count();
    return text.str();
}

} // namespace

SimulatedDevice::SimulatedDevice(std::filesystem::path root, std::filesystem::path package,
                                 std::filesystem::path hostExecutable)
    : root_(std::move(root)), package_(std::move(package)),
      hostExecutable_(std::move(hostExecutable)) {}

LineResult<std::unique_ptr<SimulatedDevice>>
SimulatedDevice::make(std::filesystem::path root, std::filesystem::path package,
                      std::filesystem::path hostExecutable) {
    std::unique_ptr<SimulatedDevice> device(
        new SimulatedDevice(std::move(root), std::move(package), std::move(hostExecutable)));
    platform::Device::configure(device->root_, device->profile_);
    TRY(makeSkeleton());
    return device;
}

LineResult<void> SimulatedDevice::boot() {
    if (booted_)
        return LineError::device("the device is already booted; respring restarts SpringBoard");
    if (!installed_)
        TRY(install());
    // Configured again although make did so, because profile() lets a caller change the profile
    // between the two calls.
    platform::Device::configure(root_, profile_);
    // Set before the processes start: when one of them fails to boot, a second boot is refused,
    // but respring and requests are let through.
    booted_ = true;
    for (const auto& [name, role] : kRoles)
        TRY(start(name));
    return settle();
}

// A package given as a folder is one unpacked already (the matrix unpacks its package once for
// all its rows).
LineResult<void> SimulatedDevice::install() {
    std::error_code error;
    // Declared outside the branch so that it lives until installPackage has read the folder; its
    // destructor removes the unpacked files.
    std::unique_ptr<UnpackedPackage> unpacked;
    if (!std::filesystem::is_directory(package_, error)) {
        auto package = UnpackedPackage::unpack(package_);
        if (!package)
            return LineError::device(package.error());
        unpacked = std::move(*package);
    }
    if (auto installed = platform::installPackage(unpacked ? unpacked->folder() : package_, root_);
        !installed)
        return LineError::device(installed.error());
    installed_ = true;
    return {};
}

LineResult<void> SimulatedDevice::installLike(const std::filesystem::path& installed) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(installed, error)) {
        // The device keeps its own var, where makeSkeleton has put its folders and its preferences
        // and log are written, so none of the other root's data is shared.
        if (entry.path().filename() == "var")
            continue;
        std::filesystem::copy(entry.path(), root_ / entry.path().filename(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::create_hard_links |
                                  std::filesystem::copy_options::skip_existing,
                              error);
        if (error)
            break;
    }
    if (error)
        return LineError::device("cannot take the package installed in " + installed.string() +
                                 ": " + error.message());
    // Keeps boot from calling install on top of the linked files.
    installed_ = true;
    return {};
}

LineResult<void> SimulatedDevice::respring() {
    if (!booted_)
        return LineError::device("the device is not booted; say boot first");
    TRY(start(request::kSpringBoard));
    return settle();
}

LineResult<void> SimulatedDevice::start(const std::string& name) {
    // Counts starts of either process, so levels held from before a start are asked for anew, from
    // 0.
    ++launches_;
    if (name == request::kSettings)
        settingsState_.reset();
    // The old process object is destroyed before its successor is made, and its ending and stack
    // go with it, so that endings_ speaks of processes that are down now.
    processes_.erase(name);
    endings_.erase(name);
    stacks_.erase(name);
    auto process =
        std::make_unique<HostProcess>(name, hostExecutable_, kRoles.at(name), consoleOf(name),
                                      name == debugged_, launcher_.get());
    auto& started = *process;
    if (name == debugged_ && started.running())
        std::cerr << "halvio: " << name << " is process " << started.pid()
                  << " and waits for a debugger: gdb -p " << started.pid()
                  << " (its requests have no time limit)" << std::endl;
    // Stored before the first exchange, so a process that dies while booting stays listed and
    // state can say how it ended. The reference taken above stays good, since moving the
    // unique_ptr does not move the process.
    processes_[name] = std::move(process);
    auto reply =
        TRY(exchange(started, request::encode(request::Boot{root_.string(), profile_, now_})));
    // An empty reply means that the process died while booting. exchange has reported that, and
    // start still succeeds, so boot goes on to the next process.
    if (reply && !reply->ok)
        return LineError::device(name + " did not boot: " + reply->error);
    return {};
}

// Sends a request and queues the Darwin posts its answer carries; a process that died on the
// way is reported and left out of the device from then on. One that hung ends the run.
LineResult<std::optional<request::Reply>> SimulatedDevice::exchange(HostProcess& process,
                                                                    const nlohmann::json& request) {
    // State and Ping are taken to leave Settings as it is; any other command drops its cached
    // answer, and does so before sending, so that a request that fails halfway drops it too.
    if (const auto& command = request.value("cmd", ""); process.name() == request::kSettings &&
                                                        command != request::State::name &&
                                                        command != request::Ping::name)
        settingsState_.reset();
    auto line = process.request(request, process.name() == debugged_ ? kNoLimit : requestTimeout_);
    // Both a hang and a death give no line, so hung() has to be asked first; what is left after it
    // is a death.
    if (!line && process.hung())
        return LineError{process.name() + " hung: no answer to " + request.dump() + " within " +
                             secondsText(requestTimeout_) + " s; it was killed",
                         ErrorKind::Hung};
    if (!line) {
        reportDeath(process);
        return std::optional<request::Reply>();
    }
    auto reply = request::decodeReply(std::move(*line));
    if (!reply)
        return LineError::device(process.name() + " sent no reply to " + request.dump() + ": " +
                                 reply.error());
    // Taken whether or not the reply is ok, since a failed request may have posted before it
    // failed. The pending queues are emptied by settle; darwinPosts_ and openedURLs_ keep the
    // whole history for state.
    if (const auto& meanwhile = reply->meanwhile) {
        pendingPosts_.insert(pendingPosts_.end(), meanwhile->posts.begin(), meanwhile->posts.end());
        darwinPosts_.insert(darwinPosts_.end(), meanwhile->posts.begin(), meanwhile->posts.end());
        pendingOpens_.insert(pendingOpens_.end(), meanwhile->opened.begin(),
                             meanwhile->opened.end());
        openedURLs_.insert(openedURLs_.end(), meanwhile->opened.begin(), meanwhile->opened.end());
    }
    return std::optional<request::Reply>(std::move(*reply));
}

// A death is told once, with where the signal struck, frame by frame.
void SimulatedDevice::reportDeath(const HostProcess& process) {
    endings_[process.name()] = process.ending();
    stacks_[process.name()] = process.stack();
    std::cerr << "halvio: " << process.name() << " died (" << process.ending() << ")"
              << (process.stack().empty() ? "\n" : ", in:\n");
    for (std::size_t i = 0; i < process.stack().size(); ++i)
        std::cerr << "  #" << i << " " << frameText(process.stack()[i]) << "\n";
    if (!process.stackError().empty())
        std::cerr << "halvio: " << process.name()
                  << "'s stack could not be read: " << process.stackError() << "\n";
}

// Takes the first stack that is not empty in order of process name, not in order of death.
Stack SimulatedDevice::stackOfTheDead() const {
    for (const auto& [name, stack] : stacks_)
        if (!stack.empty())
            return stack;
    return {};
}

LineError SimulatedDevice::deathOf(const std::string& name, std::string message) {
    auto stack = stacks_.find(name);
    return LineError::crashed(std::move(message), stack == stacks_.end() ? Stack{} : stack->second);
}

// A request the device makes on its own account, such as a delivery; its failure is kept for
// settle to report.
LineResult<void> SimulatedDevice::exchangeInBackground(HostProcess& process,
                                                       const nlohmann::json& request) {
    // A hang or an unreadable answer is passed up at once, a death counts as success, and of the
    // replies that are not ok the first is kept while later ones are dropped.
    auto reply = TRY(exchange(process, request));
    if (reply && !reply->ok && !backgroundFailure_)
        backgroundFailure_ = process.name() + " failed " + request.dump() + ": " + errorOf(*reply);
    return {};
}

// Each delivery can queue more posts, which go to the back. If SpringBoard answers post A with a
// post B, Settings still gets A before either process gets B. An address is opened when no post is
// left, and the posts that opening causes are delivered before the next address.
LineResult<void> SimulatedDevice::settle() {
    while (!pendingPosts_.empty() || !pendingOpens_.empty()) {
        if (!pendingPosts_.empty()) {
            // Copied out before the pop, because the deliveries below append to this same queue
            // through exchange.
            std::string name = pendingPosts_.front();
            pendingPosts_.pop_front();
            for (auto& [processName, process] : processes_)
                if (process->running())
                    TRY(exchangeInBackground(*process, request::encode(request::Deliver{name})));
            continue;
        }
        std::string url = pendingOpens_.front();
        pendingOpens_.pop_front();
        TRY(bringForward(url));
    }
    // The exchange empties backgroundFailure_, so one failure is reported once and does not fail
    // the next call as well.
    if (auto failure = std::exchange(backgroundFailure_, std::nullopt))
        return LineError::device(*failure);
    return {};
}

// A "prefs:" address brings Settings to that place; other addresses go to applications the
// device does not run, and are only recorded.
LineResult<void> SimulatedDevice::bringForward(const std::string& url) {
    auto settings = processes_.find(request::kSettings);
    // rfind with position 0 can match at the very start alone, which makes it a test for the
    // prefix. Nothing is lost when it fails: exchange has already put the address in openedURLs_.
    if (url.rfind("prefs:", 0) == 0 && settings != processes_.end() && settings->second->running())
        return exchangeInBackground(*settings->second, request::encode(request::SettingsOpen{url}));
    return {};
}

// What a process prints is the device's console: shown to the person driving the device, and
// kept in the device's log.
HostProcess::ConsoleLine SimulatedDevice::consoleOf(const std::string& process) {
    // The callback holds the device by pointer, and the process holds the callback. processes_ is
    // declared after on_console, so the processes are destroyed while on_console still exists.
    return [this, process](const std::string& line) {
        std::cerr << process << ": " << line << std::endl;
        platform::SystemLog::writeAs(process, line);
        if (on_console)
            on_console(process, line);
    };
}

// On success the pointer is not null; it stays valid until start replaces that process, so it must
// not be kept across a respring.
LineResult<HostProcess*> SimulatedDevice::running(const std::string& name) {
    if (!booted_)
        return LineError::device("the device is not booted; say boot first");
    auto found = processes_.find(name);
    if (found == processes_.end() || !found->second->running())
        return deathOf(name,
                       name + " is not running (" + endings_[name] + "); respring brings it back");
    return found->second.get();
}

LineResult<nlohmann::json> SimulatedDevice::sendEncoded(const std::string& processName,
                                                        const nlohmann::json& request) {
    auto* process = TRY(running(processName));
    auto reply = TRY(exchange(*process, request));
    // Settled before the reply is looked at, so that the effects of a refused or fatal request are
    // delivered as well. An error from settle therefore takes the place of the request's own.
    TRY(settle());
    if (!reply)
        return deathOf(processName, processName + " died (" + endings_[processName] + ")");
    if (!reply->ok)
        return LineError::device(errorOf(*reply));
    // Moved out, not copied: a state is the largest answer, asked for after every line.
    return std::move(reply->result);
}

// The host aborts on the request, so the request itself fails; the death is the answer.
LineResult<std::string> SimulatedDevice::crash(const std::string& processName) {
    auto* process = TRY(running(processName));
    // Any reply at all, even one that is not ok, shows that the process outlived the request; the
    // empty one is the expected outcome.
    if (TRY(exchange(*process, request::encode(request::Crash{}))))
        return LineError::device(processName + " answered the crash request and runs on");
    TRY(settle());
    return processName + " died (" + endings_[processName] + ")";
}

LineResult<void> SimulatedDevice::postDarwinNotification(const std::string& name) {
    pendingPosts_.push_back(name);
    darwinPosts_.push_back(name);
    return settle();
}

// Moves the shared clock on, stopping at each timer due on the way so that the processes' timers
// fire in due order and whatever they post settles before the next one.
LineResult<void> SimulatedDevice::wait(double seconds) {
    return waitUntil(now_ + seconds);
}

// With the clock at 10, a target of 15 and timers due at 12 and 13, the clock stops at 12,
// settles, asks again, stops at 13, settles, and then goes to 15. Before boot there are no
// processes to tell, and the clock simply moves; the Boot request later carries it.
LineResult<void> SimulatedDevice::waitUntil(double target) {
    while (booted_) {
        std::optional<double> next;
        for (auto& [name, process] : processes_) {
            // Asked afresh in every round, since the last advance or what settled after it may
            // have set or cancelled timers.
            auto reply = process->running()
                             ? TRY(exchange(*process, request::encode(request::Ping{})))
                             : std::nullopt;
            if (reply && reply->meanwhile && reply->meanwhile->next) {
                double due = *reply->meanwhile->next;
                next = next ? std::min(*next, due) : due;
            }
        }
        // A timer due exactly at the target still gets its own stop.
        if (!next || *next > target)
            break;
        // A timer that is already overdue must not turn the clock back.
        now_ = std::max(now_, *next);
        for (auto& [name, process] : processes_)
            if (process->running())
                TRY(exchangeInBackground(*process, request::encode(request::Advance{now_})));
        TRY(settle());
    }
    now_ = target;
    for (auto& [name, process] : processes_)
        if (process->running())
            TRY(exchangeInBackground(*process, request::encode(request::Advance{now_})));
    return settle();
}

LineResult<nlohmann::json> SimulatedDevice::state() {
    return state(std::nullopt);
}

// Holding 40 levels of the current launch, the caller asks from 40; if 3 come back, held becomes
// 43. After any start it asks from 0. The new count rests on the offset in the answer, not on the
// one asked for, and held is untouched when the state fails.
LineResult<nlohmann::json> SimulatedDevice::stateSince(LevelsHeld& held) {
    auto result = TRY(state(held.launch == launches_ ? held.count : 0));
    const std::size_t from = result.value(DeviceState::kLevelsFrom, std::size_t{0});
    held = {from + result.value(DeviceState::kLevels, nlohmann::json::array()).size(), launches_};
    return result;
}

// Without levelsFrom this is the whole state, the one form for which Settings' cached answer is
// used or stored. The processes' answers are merged into one object, where a later process
// overwrites an equal key of an earlier one.
LineResult<nlohmann::json> SimulatedDevice::state(std::optional<std::size_t> levelsFrom) {
    nlohmann::json state = {{DeviceState::kBooted, booted_},
                            {DeviceState::kTime, now_},
                            {DeviceState::kRelease, profile_.release},
                            {DeviceState::kIdiom, platform::idiomName(profile_.idiom)}};
    nlohmann::json processes = nlohmann::json::object();
    for (auto& [name, process] : processes_) {
        processes[name] = process->running() ? "running" : "died (" + endings_[name] + ")";
        if (!process->running())
            continue;
        if (name == request::kSettings && !levelsFrom && settingsState_) {
            state.update(*settingsState_);
            continue;
        }
        auto result = TRY(send(name, request::State{levelsFrom}));
        if (!result.is_object())
            continue;
        // Copied before the loop below moves the values out of result.
        if (name == request::kSettings && !levelsFrom)
            settingsState_ = result;
        for (auto& [key, value] : result.items())
            state[key] = std::move(value);
    }
    // Written after the merge, so the device's own entries win over equal keys in an answer.
    state[DeviceState::kProcesses] = processes;
    state[DeviceState::kDarwinPosts] = darwinPosts_;
    state[DeviceState::kOpenedURLs] = openedURLs_;
    // Both files are read anew on each call, after the processes have answered, so writes made
    // while answering show; one that cannot be read gives JSON null.
    auto springBoard = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    state[DeviceState::kSpringBoardPreferences] =
        springBoard ? propertyListToJSON(*springBoard) : nlohmann::json();
    auto settings = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    state[DeviceState::kSettingsFile] = settings ? propertyListToJSON(*settings) : nlohmann::json();
    return state;
}

} // namespace sim
