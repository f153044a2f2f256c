
#include <trace/TraceWriter.h>

#include <protocol/DeviceState.h>
#include <runner/LineRecord.h>
#include <support/JSONText.h>
#include <trace/TracePatch.h>

#include <profile/DeviceProfileJSON.h>
#include <trace/TraceFormat.h>

#include <chrono>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sim {
namespace {

// The arrays of the state that only grow while SpringBoard runs, asked for as what was added.
constexpr const char* kGrowing[] = {DeviceState::kLevels, DeviceState::kLevelTimes};

} // namespace

TraceWriter::TraceWriter(std::ostream& out, SimulatedDevice& device, const std::string& source)
    : out_(out), device_(device) {
    write(trace::header(source));
}

void TraceWriter::lineStarting(int number, const std::string& text) {
    std::lock_guard lock(mutex_);
    during_ = {{"n", number}, {"line", text}};
}

void TraceWriter::console(const std::string& line) {
    console_.push_back(line);
}

void TraceWriter::lineDone(const LineDone& line) {
    auto record = LineRecord::of(line.number, line.text, line.outcome, &device_);
    record.time = line.after;
    // The time before is told only where the line moved the clock.
    if (line.before != line.after)
        record.startTime = line.before;
    auto entry = record.toJSON(LineRecord::Form::traceEntry);
    // The page draws the screen at the profile's size, with its applications.
    if (nlohmann::json profile = device_.profile(); profile != profile_) {
        entry["profile"] = profile;
        profile_ = std::move(profile);
    }
    if (!console_.empty())
        entry["console"] = std::move(console_);
    console_.clear();
    if (auto lines = log_.newLines(); !lines.empty())
        entry["log"] = std::move(lines);
    nlohmann::json patch = nlohmann::json::array();
    // The state is moved, not copied: it holds every level of the run.
    if (auto state = nextState(patch))
        last_ = state.releaseValue();
    else // The device could not say; what it last said stands.
        entry["stateError"] = state.error();
    if (entries_ == 0 || sinceKeyframe_ >= kKeyframeRatio * keyframeBytes_) {
        entry["state"] = last_;
        keyframeBytes_ = jsonText(last_).size();
        sinceKeyframe_ = 0;
    } else {
        sinceKeyframe_ += jsonText(patch).size();
        entry["patch"] = std::move(patch);
    }
    std::lock_guard lock(mutex_);
    if (record.failure && !failed_)
        failed_ = entries_;
    ++entries_;
    during_ = nullptr;
    write(entry);
}

// The state now, and in `patch` the change from the last. SpringBoard gives only the levels
// added since the last state, which are put after the ones held.
LineResult<nlohmann::json> TraceWriter::nextState(nlohmann::json& patch) {
    auto state = TRY(device_.stateSince(held_));
    auto from = state.find(DeviceState::kLevelsFrom);
    if (from == state.end()) {
        patch = diffStates(last_, state);
        return state;
    }
    const std::size_t start = from->get<std::size_t>();
    state.erase(from);
    std::vector<std::pair<nlohmann::json, nlohmann::json>> grown; // the held ones, the added
    for (const char* key : kGrowing) {
        grown.emplace_back(last_.is_object() && last_.contains(key) ? std::move(last_[key])
                                                                    : nlohmann::json(),
                           std::move(state[key]));
        if (last_.is_object())
            last_.erase(key);
        state.erase(key);
    }
    patch = diffStates(last_, state);
    for (std::size_t i = 0; i < grown.size(); ++i) {
        auto& [held, added] = grown[i];
        const std::string path = std::string("/") + kGrowing[i];
        if (held.is_array() && held.size() == start) {
            if (!added.empty())
                patch.push_back({"+", path, added});
            held.insert(held.end(), added.begin(), added.end());
        } else {
            if (held != added || held.type() != added.type())
                patch.push_back({"=", path, added});
            held = std::move(added);
        }
        state[kGrowing[i]] = std::move(held);
    }
    return state;
}

void TraceWriter::finish(int exitCode) {
    std::lock_guard lock(mutex_);
    end({{"exit", exitCode}});
}

void TraceWriter::stopped(int signal) {
    // A write that blocks (a pipe nobody reads) must not keep halvio from ending.
    std::unique_lock lock(mutex_, std::chrono::seconds(1));
    if (!lock.owns_lock())
        return;
    nlohmann::json ending = {{"exit", 128 + signal}, {"signal", signal}};
    if (!during_.is_null())
        ending["during"] = during_;
    end(std::move(ending));
}

// Called with the mutex held.
void TraceWriter::end(nlohmann::json ending) {
    if (ended_)
        return;
    ending["entries"] = entries_;
    if (failed_)
        ending["failed"] = *failed_;
    write(trace::endLine(std::move(ending)));
    ended_ = true;
}

// Called with the mutex held, but for the header, which no other thread can see yet.
void TraceWriter::write(const nlohmann::json& object) {
    if (ended_)
        return;
    out_ << jsonText(object) << '\n';
    out_.flush();
}

} // namespace sim
