#pragma once

#include <Foundation/NSObject.h>

// A moment, in seconds since the reference date 2001-01-01 00:00:00 UTC.
class NSDate final : public NSObject {
  public:
    explicit NSDate(double sinceReferenceDate) : seconds_(sinceReferenceDate) {}
    // The current moment on the device's clock.
    static Ref<NSDate> date();
    static Ref<NSDate> dateWithTimeIntervalSinceReferenceDate(double seconds) {
        return std::make_shared<NSDate>(seconds);
    }

    double timeIntervalSinceReferenceDate() const { return seconds_; }

    bool isEqual(const NSObject& other) const override;

  private:
    double seconds_;
};
