/*
 * Runs queued work and timers against the shared Clock. Timers are keyed by due time and then id,
 * so the first entry is the next to fire. Queued work is emptied before each timer is considered,
 * and advanceTo steps the clock from one due time to the next.
 */
#include <CoreFoundation/RunLoop.h>

#include <Device/Clock.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {
// The shortest repeat interval a timer keeps, as the platform's timers do for zero or less.
constexpr double kMinimumRepeatInterval = 0.0001;
} // namespace

RunLoop& RunLoop::main() {
    // Never destroyed, so objects torn down at exit can still cancel their timers.
    static RunLoop& loop = *new RunLoop;
    return loop;
}

double RunLoop::now() const {
    return Clock::now();
}

void RunLoop::perform(std::function<void()> work) {
    queue_.push_back(std::move(work));
}

RunLoop::TimerID RunLoop::addTimer(double interval, bool repeats, std::function<void()> action) {
    if (std::isnan(interval) || interval < 0)
        interval = 0;
    // A repeat of zero would stay due at the same moment and keep runUntilIdle from ever
    // returning.
    if (repeats)
        interval = std::max(interval, kMinimumRepeatInterval);
    TimerID id = nextID_++;
    timers_.emplace(std::make_pair(now() + interval, id),
                    Timer{id, interval, repeats, std::move(action)});
    return id;
}

void RunLoop::cancelTimer(TimerID timer) {
    std::erase_if(timers_, [timer](const auto& entry) { return entry.second.id == timer; });
}

bool RunLoop::runOneTimerDueBy(double moment) {
    if (timers_.empty() || timers_.begin()->first.first > moment)
        return false;
    auto node = timers_.extract(timers_.begin());
    Clock::advanceTo(node.key().first);
    Timer& timer = node.mapped();
    // The action is copied and a repeating timer put back before the call, so an action can cancel
    // its own timer while running.
    auto action = timer.action;
    if (timer.repeats) {
        // Counted from the due time, not the clock: a 0.5 timer due at 10.0 but run at 10.2 is
        // next due at 10.5.
        node.key() = {node.key().first + timer.interval, timer.id};
        timers_.insert(std::move(node));
    }
    action();
    return true;
}

void RunLoop::runUntilIdle() {
    for (;;) {
        if (!queue_.empty()) {
            auto work = std::move(queue_.front());
            queue_.pop_front();
            work();
        } else if (!runOneTimerDueBy(now())) {
            return;
        }
    }
}

void RunLoop::advanceTo(double moment) {
    runUntilIdle();
    // Draining after each timer lets work it queued add timers that still fire within this span.
    while (runOneTimerDueBy(moment))
        runUntilIdle();
    Clock::advanceTo(moment);
    runUntilIdle();
}

std::optional<double> RunLoop::nextTimerDue() const {
    if (timers_.empty())
        return std::nullopt;
    return timers_.begin()->first.first;
}

} // namespace platform
