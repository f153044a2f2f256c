#include <support/ChildProcess.h>

#include <support/SignalCleanup.h>
#include <support/Spawner.h>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

// What is kept of the output: a line of standard output longer than this is not a report's, and
// of standard error only the end is shown.
constexpr std::size_t kLongestLine = 16 * 1024 * 1024;
constexpr std::size_t kErrorTail = 16 * 1024;
// How long a run past its limit, or one halvio is stopped meanwhile, has to stop of itself.
constexpr std::chrono::milliseconds kStopGrace = std::chrono::seconds(5);

// Standard output, of which the last whole line is kept.
void takeOutput(std::string& pending, std::string& lastLine, std::string_view data) {
    pending.append(data);
    auto end = pending.rfind('\n');
    if (end != std::string::npos) {
        auto start = end == 0 ? std::string::npos : pending.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        if (end > start)
            lastLine = pending.substr(start, end - start);
        pending.erase(0, end + 1);
    }
    if (pending.size() > kLongestLine)
        pending.clear();
}

void takeError(std::string& text, std::string_view data) {
    text.append(data);
    if (text.size() > 2 * kErrorTail)
        text.erase(0, text.size() - kErrorTail);
}

} // namespace

ChildProcess::Ending ChildProcess::run(const std::vector<std::string>& arguments,
                                       std::chrono::duration<double> limit) {
    Ending ending;
    const auto started = Clock::now();
    std::string pending;
    SignalCleanup::Entry stopped;
    Spawner::Run how;
    how.deadline = started + std::chrono::duration_cast<Clock::duration>(limit);
    how.grace = kStopGrace;
    how.onStart = [&](pid_t pid) { stopped = SignalCleanup::stopProcess(pid, kStopGrace); };
    how.onOutput = [&](int stream, std::string_view bytes) {
        if (stream == 1)
            takeOutput(pending, ending.lastLine, bytes);
        else
            takeError(ending.errorText, bytes);
    };
    const ChildDescriptors pipes = {ChildDescriptors::kNull, ChildDescriptors::kPipe,
                                    ChildDescriptors::kPipe};
    auto run = Spawner::run({arguments, false, pipes}, how);
    if (!run) {
        ending.startError = run.error();
    } else {
        ending.overTime = run->overTime;
        if (!run->overTime)
            ending.exitCode = run->status.exitCode;
        ending.signal = run->status.signal;
    }
    ending.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return ending;
}

} // namespace sim
