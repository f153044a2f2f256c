/*
 * Puts a timer on the main run loop and keeps it firing until it is spent or invalidated, with
 * valid_ as the state that the run loop's action and invalidate share.
 */
#include <Foundation/NSTimer.h>

#include <CoreFoundation/RunLoop.h>

Ref<NSTimer> NSTimer::schedule(double interval, id target, std::function<void(NSTimer*)> fire,
                               id userInfo, bool repeats) {
    auto timer = std::make_shared<NSTimer>(interval, std::move(userInfo), repeats);
    // The run loop's entry owns the timer and, through the action, its target.
    timer->runLoopTimer_ =
        platform::RunLoop::main().addTimer(interval, repeats, [timer, target, fire] {
            if (!timer->valid_)
                return;
            // A one-shot timer turns invalid before the call, so an invalidate() from inside the
            // callback returns early.
            if (!timer->repeats_)
                timer->valid_ = false;
            fire(timer.get());
        });
    return timer;
}

void NSTimer::invalidate() {
    if (!valid_)
        return;
    valid_ = false;
    platform::RunLoop::main().cancelTimer(runLoopTimer_);
}
