// The tweak's work inside SpringBoard, each beside its floor, timed in turns in the same
// iterations. Every benchmark sets up the device state it needs, so that none depends on what
// ran before it.
#include "BenchDevice.h"
#include "Benchmarks.h"
#include "Interleaved.h"

#include <Activator/LAActivator.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/Backlight.h>
#include <Device/DarwinNotifications.h>
#include <Device/FrontApplication.h>
#include <SpringBoard/SBBrightnessController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>
#include <drivers/TouchScreen.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

using platform::PropertyList::Format;

constexpr const char* kWindowListener = "com.tovalde.halviopro";
constexpr const char* kUp = "com.tovalde.brightnesslistener.up";
constexpr const char* kDown = "com.tovalde.brightnesslistener.down";
constexpr const char* kPreferenceChanged = "com.tovalde.halviopro.preferencechanged";
// An application in front that the settings file does not list, so that the listeners act.
constexpr const char* kUnlistedApplication = "com.example.unlisted";
constexpr float kMiddleLevel = 0.5f;
// Two points 10 points apart across the screen: each movement changes the level by 0.05 one way,
// the next puts it back.
constexpr CGPoint kFrom{100, 300};
constexpr CGPoint kTo{110, 300};

void settle() {
    platform::RunLoop::main().runUntilIdle();
}

const char* formatName(Format format) {
    return format == Format::Binary ? "binary" : "XML";
}

// The settings file in place and loaded as a preference change loads it, an unlisted
// application in front (which closes the overlay), and the level in the middle of the scale.
void prepare(Format format, int listed) {
    writeSettings(format, listed);
    auto& finger = platform::TouchScreen::shared();
    if (finger.fingerDown())
        finger.up();
    platform::FrontApplication::shared().change(kUnlistedApplication);
    settle();
    platform::DarwinNotifications::post(kPreferenceChanged);
    settle();
    platform::Backlight::shared().reset(kMiddleLevel);
}

bool overlayShown() {
    auto windows = UIApplication::sharedApplication()->windows();
    return !windows.empty() && !windows.back()->isHidden();
}

// The overlay on screen, shown through its Activator listener, and one finger down on it.
void touchOverlay() {
    LAActivator::sharedInstance()->sendEventToListenerNamed(kWindowListener);
    settle();
    if (!overlayShown() || !platform::TouchScreen::shared().down(kFrom)) {
        std::fprintf(stderr, "the overlay did not take the touch\n");
        std::exit(1);
    }
    settle();
}

// A raw read of the file's bytes, with the path resolved beforehand and nothing parsed.
std::string readBytes(const char* path) {
    std::string bytes;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        ssize_t got = ::read(fd, bytes.data(), bytes.size());
        bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    if (fd >= 0)
        ::close(fd);
    return bytes;
}

// The least a piece of work could cost: the raw reads of the settings file it makes, and the
// level set it makes, if any.
class Floor final {
  public:
    Floor(int reads, bool setsLevel) : reads_(reads), setsLevel_(setsLevel) {}
    void operator()() const {
        for (int read = 0; read < reads_; ++read)
            benchmark::DoNotOptimize(readBytes(path_.c_str()));
        if (setsLevel_)
            brightness_->setBrightnessLevel(kMiddleLevel);
    }

  private:
    std::string path_ = settingsHostPath();
    Ref<SBBrightnessController> brightness_ = SBBrightnessController::sharedBrightnessController();
    int reads_;
    bool setsLevel_;
};

// One movement of the finger on the overlay, back and forth.
class Movement final {
  public:
    void operator()() {
        platform::TouchScreen::shared().move(there_ ? kFrom : kTo);
        there_ = !there_;
    }

  private:
    bool there_ = false;
};

// "landscape" is read twice from the file at each movement.
void touchMovement(benchmark::State& state, Format format, int listed) {
    prepare(format, listed);
    touchOverlay();
    const Floor floor(2, true);
    Movement movement;
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure(floor, movement);
    timing.report();
}

// Each movement meets a file that changed since the one before, as the first movement after a
// change of the settings does.
void touchMovementAfterChange(benchmark::State& state, Format format) {
    prepare(format, kListedApplications);
    touchOverlay();
    const std::string variants[] = {settingsBytes(format, kListedApplications, true),
                                    settingsBytes(format, kListedApplications, false)};
    const Floor floor(2, true);
    Movement movement;
    Interleaved timing(state);
    std::size_t next = 0;
    for (auto _ : state) {
        replaceSettings(variants[next]);
        next = 1 - next;
        timing.measure(floor, movement);
    }
    timing.report();
}

// "enabled" is read from the file at each event.
void stepEvent(benchmark::State& state) {
    prepare(Format::Binary, kListedApplications);
    const Floor floor(1, true);
    bool up = true;
    Interleaved timing(state);
    for (auto _ : state) {
        timing.measure(floor, [&] {
            LAActivator::sharedInstance()->sendEventToListenerNamed(up ? kUp : kDown);
            up = !up;
        });
    }
    timing.report();
}

// loadSettings as SpringBoard runs it: the preference-changed notification through the notify
// centre and the run loop, which also runs the settings controller's reaction to it. That is
// three reads of the domain: its key list, its values, and the controller's "enabled".
void loadSettings(benchmark::State& state) {
    prepare(Format::Binary, kListedApplications);
    const Floor floor(3, false);
    Interleaved timing(state);
    for (auto _ : state) {
        timing.measure(floor, [] {
            platform::DarwinNotifications::post(kPreferenceChanged);
            settle();
        });
    }
    timing.report();
}

// Between a listed and an unlisted application, each change reading the file once.
void frontChange(benchmark::State& state) {
    prepare(Format::Binary, kListedApplications);
    const std::string applications[] = {listedApplication(0), listedApplication(1)};
    const Floor floor(1, false);
    std::size_t next = 0;
    Interleaved timing(state);
    for (auto _ : state) {
        timing.measure(floor, [&] {
            platform::FrontApplication::shared().change(applications[next]);
            settle();
            next = 1 - next;
        });
    }
    timing.report();
}

std::string keys(int listed) {
    return std::to_string(listed) + " \"HVDisable-\" keys";
}

} // namespace

void addSpringBoardBenchmarks(BenchTable& table) {
    for (Format format : {Format::Binary, Format::XML}) {
        const std::string name = format == Format::Binary ? "binary" : "xml";
        for (int listed : {10, 100, 1000}) {
            Target target;
            if (listed == 100)
                target = {1.25, 10};
            if (listed == 1000)
                target = {1.5, 0};
            table.add("movement/" + name + "/" + std::to_string(listed),
                      std::string("touch movement, ") + formatName(format) + " file, " +
                          keys(listed) + "; floor: 2 raw reads + 1 level set",
                      Unit::Microseconds, target, [format, listed](benchmark::State& state) {
                          touchMovement(state, format, listed);
                      });
        }
        table.add("movement-after-change/" + name + "/100",
                  std::string("touch movement meeting a just-changed ") + formatName(format) +
                      " file, " + keys(kListedApplications) + "; floor as above",
                  Unit::Microseconds, {0, 41.7},
                  [format](benchmark::State& state) { touchMovementAfterChange(state, format); });
    }
    table.add("step-event", "step-listener event; floor: 1 raw read + 1 level set",
              Unit::Microseconds, {}, stepEvent);
    table.add("load-settings",
              "loadSettings through the preference-changed notification; floor: 3 raw reads",
              Unit::Microseconds, {}, loadSettings);
    table.add("front-change", "front-application change; floor: 1 raw read", Unit::Microseconds, {},
              frontChange);
}

} // namespace bench
