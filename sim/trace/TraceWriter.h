#pragma once

#include <device/LogFollower.h>
#include <device/SimulatedDevice.h>
#include <runner/LineObserver.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

// Writes a trace of a run as it goes: JSON, one object a line. A header, then one entry a line
// carried out, with its virtual time, its answer or failure, the console and log lines it
// brought, and the device's state after it: whole at a keyframe, else as the change from the
// entry before (TracePatch.h). A keyframe is written first, and again once the changes since the
// last amount to kKeyframeRatio times its size, so that a reader rebuilds any moment from one
// keyframe and a bounded run of changes, while a long run takes little more than its changes.
// Each line of the trace is flushed as it is written, so that every entry is in the file before
// the next line starts, and a run stopped by a signal keeps them all, and says where it stopped.
// docs/HALVIO.md describes the format.
class TraceWriter final : public LineObserver {
  public:
    static constexpr std::size_t kKeyframeRatio = 8;

    TraceWriter(std::ostream& out, SimulatedDevice& device, const std::string& source);

    void lineStarting(int number, const std::string& text) override;
    void lineDone(const LineDone& line) override;
    // A line a process printed; it goes with the entry of the line that is being carried out.
    void console(const std::string& line);
    // The ending: the exit code the run ends with.
    void finish(int exitCode);
    // The ending of a run stopped by the signal, naming the line it was carrying out; from any
    // thread, while the run's own thread may be in the middle of a line. Nothing is written
    // after it.
    void stopped(int signal);

  private:
    LineResult<nlohmann::json> nextState(nlohmann::json& patch);
    void end(nlohmann::json ending);
    void write(const nlohmann::json& object);

    // Held while the trace's file or what its ending tells is touched.
    std::timed_mutex mutex_;
    bool ended_ = false;
    nlohmann::json during_; // the line being carried out, from its start to its entry
    std::ostream& out_;
    SimulatedDevice& device_;
    LogFollower log_;
    std::vector<std::string> console_;
    nlohmann::json last_;
    nlohmann::json profile_;
    SimulatedDevice::LevelsHeld held_;
    std::size_t keyframeBytes_ = 0;
    std::size_t sinceKeyframe_ = 0; // bytes of changes written since the last keyframe
    std::size_t entries_ = 0;
    std::optional<std::size_t> failed_; // the entry of the first failure
};

} // namespace sim
