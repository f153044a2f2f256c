// The tweak's work inside SpringBoard, each beside the floor it is measured against, in one run.
#include "BenchDevice.h"

#include <Activator/LAActivator.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/DarwinNotifications.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/FileLayer.h>
#include <SpringBoard/FrontApplication.h>
#include <SpringBoard/SBBrightnessController.h>
#include <Substrate/SubstrateLoader.h>
#include <UIKit/TouchScreen.h>
#include <UIKit/UIWindow.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kWindowListener = "com.tovalde.halviopro";
constexpr const char* kUp = "com.tovalde.brightnesslistener.up";
constexpr const char* kDown = "com.tovalde.brightnesslistener.down";
constexpr const char* kPreferenceChanged = "com.tovalde.halviopro.preferencechanged";
// Two points 10 points apart across the screen: each movement changes the level by 0.05 one way,
// the next puts it back.
constexpr CGPoint kFrom{100, 300};
constexpr CGPoint kTo{110, 300};

void settle() {
    platform::RunLoop::main().runUntilIdle();
}

const char* formatName(PropertyList::Format format) {
    return format == PropertyList::Format::Binary ? "binary" : "xml";
}

PropertyList::Format formatOf(const benchmark::State& state) {
    return state.range(0) == 0 ? PropertyList::Format::Binary : PropertyList::Format::XML;
}

// Whatever the file holds, loaded as a preference change would load it.
void useSettings(PropertyList::Format format) {
    bench::writeSettings(format);
    platform::DarwinNotifications::post(kPreferenceChanged);
    settle();
}

bool overlayShown() {
    auto windows = UIWindow::allWindows();
    return !windows.empty() && !windows.back()->isHidden();
}

// The overlay on screen, shown through its Activator listener, and one finger down on it.
void touchOverlay() {
    auto& screen = platform::TouchScreen::shared();
    if (screen.fingerDown())
        screen.up();
    if (!overlayShown())
        LAActivator::sharedInstance()->sendEventToListenerNamed(kWindowListener);
    settle();
    if (!overlayShown() || !screen.down(kFrom)) {
        std::fprintf(stderr, "the overlay did not take the touch\n");
        std::exit(1);
    }
    settle();
}

void BM_TouchMovement(benchmark::State& state) {
    useSettings(formatOf(state));
    touchOverlay();
    auto& screen = platform::TouchScreen::shared();
    bool there = false;
    for (auto _ : state) {
        screen.move(there ? kFrom : kTo);
        there = !there;
    }
    screen.up();
    state.SetLabel(formatName(formatOf(state)));
}

// The floor of a movement: the bytes of the same file read twice, as "landscape" is read, and one
// level set, with the path resolved beforehand and nothing parsed.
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

void BM_TouchMovementFloor(benchmark::State& state) {
    bench::writeSettings(formatOf(state));
    const std::string path = platform::FileLayer::hostPath(bench::kSettingsFile)->string();
    auto brightness = SBBrightnessController::sharedBrightnessController();
    float level = 0.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(readBytes(path.c_str()));
        benchmark::DoNotOptimize(readBytes(path.c_str()));
        brightness->setBrightnessLevel(level);
        level = 1.0f - level;
    }
    state.SetLabel(formatName(formatOf(state)));
}

void BM_StepListenerEvent(benchmark::State& state) {
    useSettings(PropertyList::Format::Binary);
    bool up = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            LAActivator::sharedInstance()->sendEventToListenerNamed(up ? kUp : kDown));
        up = !up;
    }
}

// loadSettings as SpringBoard runs it: the preference-changed notification through the notify
// centre and the run loop, which also runs the settings controller's reaction to it.
void BM_LoadSettingsBulk(benchmark::State& state) {
    useSettings(PropertyList::Format::Binary);
    for (auto _ : state) {
        platform::DarwinNotifications::post(kPreferenceChanged);
        settle();
    }
}

// The same values asked for one key at a time.
void BM_LoadSettingsPerKey(benchmark::State& state) {
    useSettings(PropertyList::Format::Binary);
    const auto keys = bench::loadedKeys(bench::listedApplication(0));
    for (auto _ : state)
        for (const auto& key : keys)
            benchmark::DoNotOptimize(CFPreferencesCopyValue(
                key, bench::kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
}

void BM_FrontApplicationChange(benchmark::State& state) {
    useSettings(PropertyList::Format::Binary);
    const std::string applications[] = {bench::listedApplication(0), bench::listedApplication(1)};
    int next = 0;
    for (auto _ : state) {
        platform::FrontApplication::shared().change(applications[next]);
        settle();
        next = 1 - next;
    }
}

BENCHMARK(BM_TouchMovement)->Arg(0)->Arg(1);
BENCHMARK(BM_TouchMovementFloor)->Arg(0)->Arg(1);
BENCHMARK(BM_StepListenerEvent);
BENCHMARK(BM_LoadSettingsBulk);
BENCHMARK(BM_LoadSettingsPerKey);
BENCHMARK(BM_FrontApplicationChange);

} // namespace

int main(int argc, char** argv) {
    bench::makeDevice();
    bench::writeSettings(PropertyList::Format::Binary);
    // SpringBoard's start: Substrate loads the tweak library into it.
    if (platform::Substrate::loadLibrariesFor("com.apple.springboard", "SpringBoard").size() != 1) {
        std::fprintf(stderr, "the tweak library did not load\n");
        return 1;
    }
    settle();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
