#pragma once

#include <Foundation/NSObject.h>

#include <cstdint>
#include <functional>

// A timer on the current run loop's virtual clock. The run loop keeps a scheduled timer, and
// the timer keeps its target, until it fires for the last time or is invalidated.
class NSTimer final : public NSObject {
  public:
    template <typename Target>
    static Ref<NSTimer> scheduledTimerWithTimeIntervalTargetSelectorUserInfoRepeats(
        double interval, const Ref<Target>& target, void (Target::*selector)(NSTimer*), id userInfo,
        bool repeats) {
        return schedule(
            interval, target, [target, selector](NSTimer* timer) { ((*target).*selector)(timer); },
            std::move(userInfo), repeats);
    }

    double timeInterval() const { return interval_; }
    const id& userInfo() const { return userInfo_; }
    bool isValid() const { return valid_; }
    void invalidate();

    NSTimer(double interval, id userInfo, bool repeats)
        : interval_(interval), userInfo_(std::move(userInfo)), repeats_(repeats) {}

  private:
    static Ref<NSTimer> schedule(double interval, id target, std::function<void(NSTimer*)> fire,
                                 id userInfo, bool repeats);

    double interval_;
    id userInfo_;
    bool repeats_;
    bool valid_ = true;
    uint64_t runLoopTimer_ = 0;
};
