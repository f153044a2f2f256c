// A tweak with a fault planted in it, for the explorer to find: loaded into SpringBoard beside
// HalvioPro2 (after it, by name), it takes the overlay's listener over and hands every event on.
// Built once for each fault: PLANTED_CRASH makes SpringBoard abort at an overlay event that comes
// upside down right after one that came in landscape; PLANTED_SWIPE, after the device turns under
// a finger that is down on the overlay, adds a fiftieth of the scale to the level at each move;
// PLANTED_HANG spins for ever at an overlay event that comes while the device is locked in
// landscape; PLANTED_CLOCK, at an overlay event, puts another window on the screen or not by the
// wall clock, so that two runs of a session seldom agree; PLANTED_KEYS, at an overlay event while
// the settings hold "forceMode", rewrites the settings file without "Increment". PLANTED_SLOW is
// no fault: it takes a second and a half to load, as a host starved by a loaded machine answers
// its boot late.
#include <Activator/LAActivator.h>
#include <Foundation/NSDictionary.h>
#include <SpringBoard/SBAwayController.h>
#include <SpringBoard/SBBrightnessController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIDevice.h>
#include <UIKit/UIGestureRecognizer.h>
#include <UIKit/UIWindow.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kOverlayListener = "com.tovalde.halviopro";

UIDeviceOrientation orientation() {
    return UIDevice::currentDevice()->orientation();
}

// Sees the touches on the overlay and recognises nothing, so the overlay's own view keeps them.
class TurnWatcher final : public UIGestureRecognizer {
  public:
    TurnWatcher() : UIGestureRecognizer([](UIGestureRecognizer*) {}) {}
    void touchBegan(const UITouch&) override { began_ = orientation(); }
    void touchMoved(const UITouch&) override {
        if (began_ && orientation() != *began_)
            SBBrightnessController::sharedBrightnessController()->setBrightnessLevel(
                UIDevice::currentDevice()->_backlightLevel() + 0.02f);
    }
    void touchEnded(const UITouch&) override { began_.reset(); }
    void touchCancelled(const UITouch&) override { began_.reset(); }

  private:
    std::optional<UIDeviceOrientation> began_;
};

[[maybe_unused]] void spin() {
    volatile unsigned long turns = 0;
    for (;;)
        turns = turns + 1;
}

class PlantedListener final : public LAListener {
  public:
    explicit PlantedListener(Ref<LAListener> real) : real_(std::move(real)) {}

    void activatorReceiveEvent(LAActivator* activator, LAEvent* event) override {
#ifdef PLANTED_CRASH
        const auto now = orientation();
        if (now == 2 && last_ == 4)
            std::abort();
        last_ = now;
#endif
#ifdef PLANTED_CLOCK
        // Below the overlay and hidden again, the windows change nothing a touch or the
        // extension's own state shows, only how many windows SpringBoard has shown: a number
        // from the wall clock, which two runs share about once in a hundred.
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        static std::vector<Ref<UIWindow>> kept;
        for (auto count = std::chrono::duration_cast<std::chrono::microseconds>(now).count() % 97;
             UIApplication::sharedApplication()->keyWindow() && count >= 0; --count) {
            auto window = UIWindow::initWithFrame(CGRectMake(0, 0, 1, 1));
            window->setWindowLevel(-1);
            window->setHidden(false);
            window->setHidden(true);
            kept.push_back(window);
        }
#endif
#ifdef PLANTED_KEYS
        constexpr const char* settings =
            "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
        if (auto file = NSMutableDictionary::dictionaryWithContentsOfFile(settings);
            file && file->objectForKey("forceMode")) {
            file->removeObjectForKey("Increment");
            file->writeToFileAtomically(settings, true);
        }
#endif
#ifdef PLANTED_HANG
        if (SBAwayController::sharedAwayController()->isLocked() && orientation() == 3)
            spin();
#endif
        real_->activatorReceiveEvent(activator, event);
#ifdef PLANTED_SWIPE
        // On the overlay's touch view, where the window's own recognisers are not counted.
        if (auto window = UIApplication::sharedApplication()->keyWindow();
            window && !window->subviews().empty())
            window->subviews().front()->addGestureRecognizer(std::make_shared<TurnWatcher>());
#endif
    }
    std::optional<std::string>
    activatorRequiresLocalizedTitleForListenerName(LAActivator* activator,
                                                   const std::string& name) override {
        return real_->activatorRequiresLocalizedTitleForListenerName(activator, name);
    }
    std::optional<std::string>
    activatorRequiresLocalizedDescriptionForListenerName(LAActivator* activator,
                                                         const std::string& name) override {
        return real_->activatorRequiresLocalizedDescriptionForListenerName(activator, name);
    }
    std::optional<std::string>
    activatorRequiresLocalizedGroupForListenerName(LAActivator* activator,
                                                   const std::string& name) override {
        return real_->activatorRequiresLocalizedGroupForListenerName(activator, name);
    }
    Ref<NSData> activatorRequiresSmallIconDataForListenerNameScale(LAActivator* activator,
                                                                   const std::string& name,
                                                                   const double* scale) override {
        return real_->activatorRequiresSmallIconDataForListenerNameScale(activator, name, scale);
    }

  private:
    Ref<LAListener> real_;
    [[maybe_unused]] UIDeviceOrientation last_ = UIDeviceOrientationUnknown;
};

__attribute__((constructor)) void load() {
#ifdef PLANTED_SLOW
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
#endif
    auto activator = LAActivator::sharedInstance();
    if (auto real = activator->listenerForName(kOverlayListener))
        activator->registerListenerForName(std::make_shared<PlantedListener>(real),
                                           kOverlayListener);
}

} // namespace
