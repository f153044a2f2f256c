#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace platform {

// The main run loop of a process, on the device's virtual clock: time moves only when the
// device is told to wait, and timers fire in due order as the clock passes them.
class RunLoop final {
  public:
    using TimerID = uint64_t;

    static RunLoop& main();

    // The device's virtual clock.
    double now() const;

    // Queues work for the next turn of the loop, never running it inside the caller.
    void perform(std::function<void()> work);
    TimerID addTimer(double interval, bool repeats, std::function<void()> action);
    void cancelTimer(TimerID timer);

    // Runs queued work and the timers due now until nothing is left.
    void runUntilIdle();
    // Moves the clock forward to the given moment, firing every timer due on the way in order.
    void advanceTo(double moment);
    std::optional<double> nextTimerDue() const;
    std::size_t pendingTimers() const { return timers_.size(); }

  private:
    struct Timer {
        TimerID id;
        double interval;
        bool repeats;
        std::function<void()> action;
    };
    bool runOneTimerDueBy(double moment);

    TimerID nextID_ = 1;
    std::deque<std::function<void()>> queue_;
    std::multimap<std::pair<double, TimerID>, Timer> timers_;
};

} // namespace platform
