#pragma once

#include "springboard/DeviceFixture.h"

#include <CoreFoundation/RunLoop.h>
#include <Device/Backlight.h>
#include <Device/FrontApplication.h>
#include <Device/Recorder.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>
#include <drivers/TouchScreen.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

// One showing of an alert as the device recorded it, read afresh at every look. Two are equal
// when the same alert object was shown.
class ShownAlert {
  public:
    explicit ShownAlert(std::size_t place) : place_(place) {}
    const std::optional<std::string>& title() const { return record().title; }
    const std::optional<std::string>& message() const { return record().message; }
    std::size_t numberOfButtons() const { return record().buttons; }
    bool isVisible() const { return record().visible; }
    int dismissals() const { return record().dismissals; }
    bool operator==(const ShownAlert& other) const {
        return record().object == other.record().object;
    }

  private:
    const platform::Recorder::Alert& record() const {
        return platform::Recorder::shared().alerts().at(place_);
    }
    std::size_t place_;
};

// The four ways an overlay closes.
enum class Closing { Toggle, LongPress, Timer, FrontChange };

// SpringBoard with the brightness overlay in reach: one finger on the screen, the virtual
// clock, the application in front, and what the screen shows.

class OverlayTest : public SpringBoardTest {
  protected:
    void touchDown(double x, double y) {
        ASSERT_TRUE(platform::TouchScreen::shared().down({x, y}));
        settle();
    }
    void touchMove(double x, double y) {
        ASSERT_TRUE(platform::TouchScreen::shared().move({x, y}));
        settle();
    }
    void touchUp() {
        ASSERT_TRUE(platform::TouchScreen::shared().up());
        settle();
    }
    void touchCancel() {
        ASSERT_TRUE(platform::TouchScreen::shared().cancel());
        settle();
    }
    void wait(double seconds) {
        auto& loop = platform::RunLoop::main();
        loop.advanceTo(loop.now() + seconds);
        settle();
    }
    // An application by bundle identifier, "" for one without an identifier, nothing for the
    // home screen.
    void front(std::optional<std::string> bundleIdentifier) {
        platform::FrontApplication::shared().change(std::move(bundleIdentifier));
        settle();
    }
    // A change made outside the brightness controller, so it is not among levels().
    void putLevel(float value) { platform::Backlight::shared().setDirectly(value); }

    // The overlay is SpringBoard's frontmost window: the stand-in draws no other.
    Ref<UIWindow> overlay() const {
        auto windows = UIApplication::sharedApplication()->windows();
        return windows.empty() ? nullptr : windows.back();
    }
    bool overlayShown() const {
        auto window = overlay();
        return window && !window->isHidden();
    }
    std::optional<ShownAlert> lastAlert() const {
        const auto& alerts = platform::Recorder::shared().alerts();
        return alerts.empty() ? std::nullopt : std::optional(ShownAlert(alerts.size() - 1));
    }

    // Closes a shown overlay the given way. The toggle's event comes back unhandled; the long
    // press is recognised after 0.2 s with the finger still down, so only its first action runs.
    void close(Closing way) {
        switch (way) {
        case Closing::Toggle:
            EXPECT_EQ(send(kWindow), false);
            break;
        case Closing::LongPress:
            touchDown(150, 300);
            wait(0.3);
            break;
        case Closing::Timer:
            wait(5);
            break;
        case Closing::FrontChange:
            front("com.example.notes");
            break;
        }
    }
};

// The four ways the overlay closes once shown.

inline void PrintTo(Closing way, std::ostream* out) {
    constexpr const char* names[] = {"Toggle", "LongPress", "Timer", "FrontChange"};
    *out << names[static_cast<int>(way)];
}

inline std::string closingName(Closing way) {
    std::ostringstream out;
    PrintTo(way, &out);
    return out.str();
}

// The single-precision value nearest -0.01 widens to a double just above -0.01; the next one
// below it does not.
inline const float kNearestMinusHundredth = -0.01f;
inline const float kBelowMinusHundredth = std::nextafter(-0.01f, -1.0f);
