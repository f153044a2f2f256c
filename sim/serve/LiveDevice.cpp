/*
 * Drives one simulated device for several threads, with mutex_ guarding the device, the recording,
 * the trace and the logs. A line from the page first brings the virtual clock up to wall time,
 * then runs, is traced and perhaps recorded, and publish() turns the result into state text under
 * a new version number. Readers sleep in nextUpdate() until that number passes their cursor, then
 * take what they have not yet seen. A background thread repeats the catching up and publishing
 * while the clock is live.
 */
#include <serve/LiveDevice.h>

#include <protocol/DeviceState.h>
#include <serve/PageLines.h>
#include <support/JSONText.h>

#include <profile/DeviceProfileJSON.h>
#include <profile/DeviceSettings.h>
#include <runner/LineRunner.h>
#include <script/ScriptLine.h>
#include <trace/TraceFormat.h>

#include <algorithm>

namespace sim::serve {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The clock thread's sleep between steps, so that thread publishes at most about 20 times a
// second.
constexpr auto kClockStep = std::chrono::milliseconds(50);

// A JSON Pointer step for a key that may hold any character.
std::string pointerStep(const std::string& key) {
    // Escaping character by character keeps the tilde of one replacement from being escaped again:
    // a/b~c becomes a~1b~0c.
    std::string step;
    for (char c : key)
        step += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return step;
}

void emptyFolder(const std::filesystem::path& folder) {
    // Failures to open the folder or remove an entry land in this code instead of throwing, and
    // the folder itself stays.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        std::filesystem::remove_all(entry.path(), error);
}

} // namespace

LiveDevice::LiveDevice(Options options) : options_(std::move(options)), live_(options_.live) {}

LineResult<std::unique_ptr<LiveDevice>> LiveDevice::make(Options options) {
    std::unique_ptr<LiveDevice> live(new LiveDevice(std::move(options)));
    TRY(live->open());
    live->publish();
    // The thread starts last, so open() and publish() above can work without the lock.
    live->clock_ = std::thread([device = live.get()] { device->runClock(); });
    return live;
}

LineResult<void> LiveDevice::open() {
    root_ = options_.root;
    if (root_.empty()) {
        temporary_ = std::make_unique<TemporaryRoot>();
        if (temporary_->path().empty())
            return LineError::device("cannot make a temporary device root");
        root_ = temporary_->path();
    }
    root_ = std::filesystem::absolute(root_);
    if (auto made = makeDevice(options_.profile); !made.answered())
        return made.failure();
    return {};
}

LiveDevice::~LiveDevice() {
    // runClock() ends only once stopping_ is set, so joining without stop() would wait forever.
    // When open() failed there is no thread to join.
    stop();
    if (clock_.joinable())
        clock_.join();
}

void LiveDevice::stop() {
    Lock lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
}

bool LiveDevice::stopping() const {
    Lock lock(mutex_);
    return stopping_;
}

// A new boot on a temporary root starts from an empty device, as the script it records will on
// a fresh root; a root the person named keeps its files.
LineOutcome LiveDevice::makeDevice(const std::vector<std::string>& settings) {
    if (device_) {
        lastProfile_ = device_->profile();
        // The trace writer was made on the old device, so it goes first; both are gone before the
        // root is emptied under them.
        trace_.reset();
        device_.reset();
        if (temporary_) {
            emptyFolder(root_);
            // The old log went with the emptied root, so following starts afresh. On a named root
            // the follower keeps its place.
            logFollower_ = {};
        }
    }
    auto made = SimulatedDevice::make(root_, options_.package, options_.hostExecutable);
    if (!made) {
        noDevice_ = made.error();
        return LineOutcome::of(made.releaseError());
    }
    device_ = made.releaseValue();
    noDevice_.clear();
    device_->setRequestTimeout(
        std::chrono::duration_cast<SimulatedDevice::Clock::duration>(options_.requestTimeout));
    device_->setDebuggedProcess(options_.debugHost);
    device_->setLauncher(options_.launcher);
    if (!options_.installed.empty()) {
        if (auto taken = device_->installLike(options_.installed); !taken)
            return LineOutcome::of(taken.releaseError());
    }
    device_->on_console = [this](const std::string& process, const std::string& line) {
        console_.append(process + ": " + line);
        if (trace_)
            trace_->console(process + ": " + line);
    };
    traceText_.str("");
    trace_ = std::make_unique<TraceWriter>(traceText_, *device_, "halvio serve");
    traceLines_ = 0;
    traced_ = device_->now();
    // The settings become one script line: A=1 and B=2 run as device A=1 B=2 (quoting aside), then
    // boot. The same lines open the recording, so a replay starts with the same profile.
    std::vector<std::string> opening;
    if (!settings.empty()) {
        std::string line = "device";
        for (const auto& setting : settings)
            line += " " + quoteScriptWord(setting);
        opening.push_back(line);
    }
    opening.push_back("boot");
    LineRunner runner(*device_, {});
    for (const auto& line : opening) {
        const double before = device_->now();
        auto outcome = runner.run(line);
        if (!outcome.answered())
            return outcome;
        traceLine(line, before, outcome);
    }
    // catchUp() reckons from the recording's time, the millisecond count and the wall mark, so the
    // three restart together. Setting the mark after the boot keeps the boot's own wall time from
    // being added to the virtual clock.
    recorder_.restart(device_->now(), opening);
    sinceRecorded_ = 0;
    ticked_ = SteadyClock::now();
    return {};
}

LineOutcome LiveDevice::run(const std::string& text) {
    Lock lock(mutex_);
    return runLocked(text, true);
}

// The caller holds mutex_. Text that does not split, or holds no words, returns before the clock
// or the device is touched.
LineOutcome LiveDevice::runLocked(const std::string& text, bool record) {
    auto line = splitPageLine(text);
    if (!line)
        return LineOutcome::badLine(line.error());
    if (line->words.empty())
        return {};
    if (!device_)
        return LineOutcome::of(
            LineError::device("no device (" + noDevice_ + "); boot makes a new one"));
    // Timers already due fire before the line does, and the line is stamped with the time it
    // really runs at.
    catchUp();
    const double before = device_->now();
    // The time the clock moved on its own since, as a wait the trace shows.
    if (before > traced_)
        traceLine("wait " + ScriptRecorder::waitWord(traced_, before), traced_, {});
    auto outcome = LineRunner(*device_, {}).run(*line);
    traceLine(line->raw, before, outcome);
    // Failed lines and mere questions appear in the trace but not in the recording, and they leave
    // sinceRecorded_ counting.
    if (outcome.answered() && record && !onlyAsks(line->words)) {
        recorder_.record(line->raw, before, device_->now());
        sinceRecorded_ = 0;
    }
    publish();
    return outcome;
}

// Numbers the line (the first after a boot is 1) and moves traced_ to the device's time, from
// which the next idle stretch is measured.
void LiveDevice::traceLine(const std::string& text, double before, const LineOutcome& outcome) {
    trace_->lineDone({++traceLines_, text, before, device_->now(), outcome});
    traced_ = device_->now();
}

std::string LiveDevice::trace() {
    Lock lock(mutex_);
    catchUp();
    if (!trace_)
        return traceText_.str() + jsonText(trace::endLine({{"entries", traceLines_}})) + "\n";
    // Idle time is written as a wait first, so the trace reaches the present and the end line
    // counts that wait too. The end line goes only into the returned text, so later lines can
    // still follow in the stream.
    if (device_->now() > traced_)
        traceLine("wait " + ScriptRecorder::waitWord(traced_, device_->now()), traced_, {});
    return traceText_.str() + jsonText(trace::endLine({{"entries", traceLines_}})) + "\n";
}

LineOutcome LiveDevice::boot(const std::vector<std::string>& settings) {
    Lock lock(mutex_);
    // Settings are tried on a throwaway profile first, so a bad one is refused while the running
    // device is still untouched.
    platform::DeviceProfile trial;
    for (const auto& setting : settings) {
        if (auto admitted = admitPageText(setting); !admitted)
            return LineOutcome::badLine(admitted.error());
        // Only the first equals sign splits, so A=b=c sets A to b=c.
        auto equals = setting.find('=');
        if (equals == std::string::npos)
            return LineOutcome::badLine("expected KEY=VALUE, not '" + setting + "'");
        if (auto set =
                setDeviceSetting(trial, setting.substr(0, equals), setting.substr(equals + 1));
            !set)
            return LineOutcome::badLine(set.error());
    }
    // A new device starts with the clock following the wall clock, whatever the last one did.
    live_ = true;
    auto outcome = makeDevice(settings);
    publish();
    return outcome;
}

void LiveDevice::setLive(bool live) {
    Lock lock(mutex_);
    // Time up to the pause still counts, and catchUp() would skip it once live_ is false.
    if (live_ && !live)
        catchUp();
    // Without a new mark, the whole pause would be played through at once.
    if (live && !live_)
        ticked_ = SteadyClock::now();
    live_ = live;
    publish();
}

// Moves the virtual clock on by the whole milliseconds of wall time since it last moved; the
// timers due on the way fire as a wait fires them. The clock is kept at the recording's time
// plus whole milliseconds, so that the wait a recording writes before its next line is short
// ("wait 0.095") and brings a replay to the very same time.
void LiveDevice::catchUp() {
    const auto now = SteadyClock::now();
    // The mark moves even while the clock stands, so that time is not made up later.
    if (!live_ || !device_ || !device_->booted()) {
        ticked_ = now;
        return;
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - ticked_);
    if (elapsed.count() <= 0)
        return;
    // Moves by whole milliseconds, not to now, so the rest carries over: after 50.7 ms the mark
    // moves 50 and 0.7 counts next time.
    ticked_ += elapsed;
    sinceRecorded_ += elapsed.count();
    // Reckoned from the recording's time on each call, so rounding does not pile up over many
    // small steps: 2.5 and 95 ms give 2.595.
    const double target = recorder_.time() + static_cast<double>(sinceRecorded_) / 1000;
    if (auto waited = device_->waitUntil(target); !waited) {
        console_.append("halvio: " + waited.error() + "; the clock is paused");
        // Left live, the clock thread would try the failing wait again at its next step.
        live_ = false;
    }
}

void LiveDevice::runClock() {
    Lock lock(mutex_);
    // The lock is free during the sleep, which lets other calls in. A notification from publish()
    // does not cut the step short, as the predicate only asks for stopping_.
    while (!changed_.wait_for(lock, kClockStep, [this] { return stopping_; }))
        if (live_) {
            catchUp();
            publish();
        }
}

void LiveDevice::publish() {
    // The caller holds mutex_, or is make() before the thread starts. A missing device or
    // unreadable state is published as an object with an error key, so readers still hear of it.
    auto state = device_ ? device_->state() : LineError::device("no device (" + noDevice_ + ")");
    stateText_ = jsonText(state ? *state : nlohmann::json{{"error", state.error()}});
    readDeviceLog();
    ++version_;
    changed_.notify_all();
}

void LiveDevice::readDeviceLog() {
    for (auto& line : logFollower_.newLines())
        log_.append(std::move(line));
}

double LiveDevice::now() const {
    return device_ ? device_->now() : recorder_.time();
}

nlohmann::json LiveDevice::status() const {
    return {{"live", live_},
            {"time", now()},
            {"profile", device_ ? nlohmann::json(device_->profile()) : lastProfile_},
            {"releases", platform::DeviceProfile::releaseNames()},
            {"stateNames", DeviceState::names()}};
}

std::optional<std::string> LiveDevice::nextUpdate(Cursor& cursor, std::chrono::milliseconds limit) {
    Lock lock(mutex_);
    // The predicate is asked before sleeping, so a reader that is behind gets its update at once,
    // with several missed versions merged into one.
    if (!changed_.wait_for(lock, limit, [&] { return stopping_ || version_ > cursor.version; }) ||
        stopping_)
        return std::nullopt;
    cursor.version = version_;
    auto update = status();
    // A place in an earlier recording means nothing in the new one, so the script is sent whole,
    // with reset telling the reader to drop its old lines.
    bool reset = cursor.generation != recorder_.generation();
    if (reset) {
        cursor.generation = recorder_.generation();
        cursor.script = 0;
    }
    const auto& lines = recorder_.lines();
    auto from = lines.begin() + static_cast<std::ptrdiff_t>(std::min(cursor.script, lines.size()));
    update["script"] = {{"reset", reset}, {"lines", std::vector<std::string>(from, lines.end())}};
    cursor.script = lines.size();
    // The start is passed by value, so the cursor can serve as both the old place and the new one.
    update["console"] = console_.since(cursor.console, cursor.console);
    update["log"] = log_.since(cursor.log, cursor.log);
    // The state is JSON text already and is spliced in unparsed: substr(1) drops the update's
    // opening brace, so its keys follow the state's in one object.
    return "{\"state\":" + stateText_ + "," + jsonText(update).substr(1);
}

nlohmann::json LiveDevice::snapshot() {
    Lock lock(mutex_);
    catchUp();
    // Refreshes stateText_ after the clock moved, which also wakes waiting readers.
    publish();
    auto snapshot = status();
    snapshot["state"] = nlohmann::json::parse(stateText_);
    snapshot["script"] = recorder_.lines();
    return snapshot;
}

std::string LiveDevice::script(bool withExpectations) {
    Lock lock(mutex_);
    // Makes the script's end time and its expectations describe the same moment.
    catchUp();
    return recorder_.script(now(), withExpectations ? expectations() : std::vector<std::string>{});
}

// What the device shows now, as expect lines a replay must meet.
std::vector<std::string> LiveDevice::expectations() {
    // Without a device or a readable state the script simply carries no expectations.
    if (!device_)
        return {};
    auto shown = device_->state();
    if (!shown)
        return {};
    auto state = shown.releaseValue();
    std::vector<std::string> lines;
    auto expect = [&](const std::string& path, const nlohmann::json& value) {
        lines.push_back("expect " + path + " == " + jsonText(value));
    };
    for (const char* key : {DeviceState::kBrightness, DeviceState::kFront, DeviceState::kLocked})
        if (state.contains(key))
            expect(key, state[key]);
    // A null overlay is expected to be null as a whole; otherwise only its visible field is
    // compared.
    if (state.contains(DeviceState::kOverlay))
        expect(state[DeviceState::kOverlay].is_null()
                   ? DeviceState::kOverlay
                   : std::string(DeviceState::kOverlay) + ".visible",
               state[DeviceState::kOverlay].is_null() ? nlohmann::json()
                                                      : state[DeviceState::kOverlay]["visible"]);
    // Identifiers go in as JSON Pointer steps, so one named a/b is found at /switch/a~1b.
    if (state.contains(DeviceState::kSwitch) && state[DeviceState::kSwitch].is_object())
        for (const auto& [identifier, value] : state[DeviceState::kSwitch].items())
            expect("/switch/" + pointerStep(identifier), value);
    return lines;
}

} // namespace sim::serve
