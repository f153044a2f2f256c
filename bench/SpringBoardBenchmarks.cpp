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
#include <Device/FileLayer.h>
#include <Device/FrontApplication.h>
#include <Device/ReadBuffer.h>
#include <SpringBoard/SBBrightnessController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>
#include <drivers/TouchScreen.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace bench {
namespace {

using PropertyList::Format;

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

// The settings file's bytes read as a program would read them beneath the platform, with no
// file layer: the path resolved beforehand, then open, read and close, into one buffer kept for
// every read, aligned to a cache line and large enough for any settings file in one read.
class PlainRead final {
  public:
    void operator()() {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        benchmark::DoNotOptimize(::read(fd, buffer_.get(), kCapacity));
        ::close(fd);
        benchmark::ClobberMemory();
    }

  private:
    static constexpr std::size_t kCapacity = std::size_t{1} << 20;
    struct Free {
        void operator()(char* bytes) const { std::free(bytes); }
    };
    std::string path_ = settingsHostPath();
    std::unique_ptr<char, Free> buffer_{static_cast<char*>(std::aligned_alloc(64, kCapacity))};
};

// The least a piece of work could cost: the plain reads of the settings file it makes, and the
// level set it makes, if any.
class Floor final {
  public:
    Floor(int reads, bool setsLevel) : reads_(reads), setsLevel_(setsLevel) {}
    void operator()() {
        for (int read = 0; read < reads_; ++read)
            read_();
        if (setsLevel_)
            brightness_->setBrightnessLevel(kMiddleLevel);
    }

  private:
    PlainRead read_;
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
    Floor floor(2, true);
    Movement movement;
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure(floor, movement);
    timing.report();
}

// Each movement meets a file that changed since the one before, as the first movement after a
// change of the settings does.
void touchMovementAfterChange(benchmark::State& state, Format format, int listed) {
    prepare(format, listed);
    touchOverlay();
    const std::string variants[] = {settingsBytes(format, listed, true),
                                    settingsBytes(format, listed, false)};
    Floor floor(2, true);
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
    Floor floor(1, true);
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
    Floor floor(3, false);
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
    Floor floor(1, false);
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

// The file layer's own cost: its two reads of the settings file, as a movement makes them,
// against two plain reads.
void fileLayerReads(benchmark::State& state, Format format, int listed) {
    prepare(format, listed);
    PlainRead plain;
    platform::ReadBuffer buffer;
    Interleaved timing(state);
    for (auto _ : state) {
        timing.measure(
            [&] {
                plain();
                plain();
            },
            [&] {
                for (int read = 0; read < 2; ++read)
                    benchmark::DoNotOptimize(
                        platform::FileLayer::readFileInto(kSettingsFile, buffer));
            });
    }
    timing.report();
}

// Private dirty memory of this process, from the kernel's own count.
double privateDirtyKiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string name;
    double kiB = 0;
    while (rollup >> name) {
        if (name == "Private_Dirty:" && rollup >> kiB)
            return kiB;
    }
    return 0;
}

// A long day of touches: what a million movements leave behind in SpringBoard's memory, after a
// first ten thousand have set up whatever is kept between them. The simulated backlight keeps
// every level set, for the tests and traces; that history, which no device has, is cleared
// every ten thousand movements, so that what grows is SpringBoard's and the tweak's own.
void longRun(benchmark::State& state) {
    constexpr int kBatch = 10'000;
    constexpr int kBatches = 100;
    prepare(Format::XML, kListedApplications);
    touchOverlay();
    Movement movement;
    const auto batch = [&] {
        for (int move = 0; move < kBatch; ++move)
            movement();
        platform::Backlight::shared().reset(kMiddleLevel);
    };
    double grownKiB = 0;
    for (auto _ : state) {
        batch();
        const double before = privateDirtyKiB();
        for (int round = 0; round < kBatches; ++round)
            batch();
        grownKiB += privateDirtyKiB() - before;
    }
    state.counters["KiB"] = benchmark::Counter(grownKiB, benchmark::Counter::kAvgIterations);
}

std::string keys(int listed) {
    return std::to_string(listed) + " \"HVDisable-\" keys";
}

const char* kPlainFloor = "floor: 2 plain reads + 1 level set";

} // namespace

void addSpringBoardBenchmarks(BenchTable& table) {
    for (Format format : {Format::Binary, Format::XML}) {
        const std::string name = format == Format::Binary ? "binary" : "xml";
        for (int listed : {10, 100, 1000}) {
            Target target;
            if (listed == 100)
                target = {1.10, 0};
            if (listed == 1000)
                target = {1.20, 0};
            table.add("movement/" + name + "/" + std::to_string(listed),
                      std::string("touch movement, ") + formatName(format) + " file, " +
                          keys(listed) + "; " + kPlainFloor,
                      Unit::Microseconds, target, [format, listed](benchmark::State& state) {
                          touchMovement(state, format, listed);
                      });
        }
        for (int listed : {100, 1000}) {
            Target target;
            if (listed == 100)
                target = {0, format == Format::Binary ? 25 : 41.7};
            if (listed == 1000 && format == Format::XML)
                target = {0, 150};
            table.add("movement-after-change/" + name + "/" + std::to_string(listed),
                      std::string("touch movement meeting a just-changed ") + formatName(format) +
                          " file, " + keys(listed) + "; " + kPlainFloor,
                      Unit::Microseconds, target, [format, listed](benchmark::State& state) {
                          touchMovementAfterChange(state, format, listed);
                      });
        }
        for (int listed : {100, 1000}) {
            table.add("file-layer/" + name + "/" + std::to_string(listed),
                      std::string("the file layer's 2 reads of the ") + formatName(format) +
                          " file, " + keys(listed) + "; floor: 2 plain reads",
                      Unit::Microseconds, {}, [format, listed](benchmark::State& state) {
                          fileLayerReads(state, format, listed);
                      });
        }
    }
    table.add("step-event", "step-listener event; floor: 1 plain read + 1 level set",
              Unit::Microseconds, {}, stepEvent);
    table.add("load-settings",
              "loadSettings through the preference-changed notification; floor: 3 plain reads",
              Unit::Microseconds, {}, loadSettings);
    table.add("front-change", "front-application change; floor: 1 plain read", Unit::Microseconds,
              {}, frontChange);
    table
        .add("memory/long-run",
             "private dirty memory a million touch movements add in SpringBoard (XML file, " +
                 keys(kListedApplications) + ")",
             Unit::KiB, {0, 1024}, longRun)
        ->Iterations(1)
        ->Repetitions(1);
}

} // namespace bench
