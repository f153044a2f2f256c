#pragma once

#include <explore/ModelLine.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// What the tweak library and the switch must do inside SpringBoard, kept as they keep it: the
// settings the tweak has taken in, its process-wide values, the settings controller, the overlay
// window and its touch view, the finger on it with the long press watching it, the timers, and
// the notices. Each operation is one thing SpringBoard is asked or does, carried out on a line's
// view of the device; what the model cannot know (a setting of a kind the system does not name,
// a timer whose interval is no number it knows) it says so by leaving it unknown, and predicts
// nothing that rests on it until a load or an observation makes it known again.
class TweakModel final {
  public:
    bool running() const { return running_; }

    // Start-up in a new SpringBoard: the listeners registered, the settings loaded.
    void start(ModelLine& line);
    void stop() { running_ = false; }

    void activator(const std::string& listener, ModelLine& line);
    void touchDown(double x, double y, ModelLine& line);
    void touchMove(double x, double y, ModelLine& line);
    void touchUp(bool cancelled, ModelLine& line);
    void front(const std::optional<std::string>& application, ModelLine& line);
    // Fires the timers due on the way to the moment, in their order.
    void waitUntil(double target, ModelLine& line);
    void switchSet(bool on, ModelLine& line);
    void switchAlternate(ModelLine& line);
    // A Darwin notification reaching SpringBoard's observers.
    void deliver(const std::string& name, ModelLine& line);

    // What SpringBoard shows that the model predicts, said of the state after the line.
    void predict(ModelLine& line) const;
    // The hidden values the line left unknown, taken where the state after it shows them.
    void learn(const nlohmann::json& after, const ModelLine& line);

  private:
    // The seven values loaded into TweakSettings.
    struct Loaded {
        std::optional<bool> autoDismiss = true;
        std::optional<float> dismissTime = 5.0f;
        std::optional<std::int32_t> alertStyle = 0;
        std::optional<float> setAlpha = 0.1f;
        std::optional<bool> lumaStep = false;
        std::optional<float> increment = 0.05f;
        std::optional<bool> forceMode = false;
    };
    // The holder's current window, from the first showing that built one.
    struct Window {
        int showing = 0;
        double width = 0, height = 0;
        std::optional<double> alpha;
        bool visible = true;
        int moved = 0; // the touch moves its view handed on
    };
    enum class Press { possible, failed, recognized };
    struct Finger {
        bool onView = false; // it came down on an overlay's touch view; else the home screen
        int showing = 0;
        bool touched = false;   // the view's isTouched
        bool cancelled = false; // the view's touches were cancelled by the long press
        double x = 0, y = 0;
        double startX = 0, startY = 0;
        Press press = Press::failed;
    };
    struct Timer {
        double due;
        std::uint64_t order;
        bool press; // the long press's recognition; else a dismiss timer
    };

    void load(ModelLine& line);
    void showWindow(ModelLine& line);
    void notice(ModelLine& line);
    void hideWindow(ModelLine& line);
    void dismissOverlay(ModelLine& line);
    void correctRange(ModelLine& line);
    void step(bool up, ModelLine& line);
    void overlayEvent(ModelLine& line);
    void moveView(double x, double y, ModelLine& line);
    void pressAction(ModelLine& line);
    // A timer or press the model cannot place may have closed the overlay during the line.
    void firedUnsure(ModelLine& line);
    void recognize(ModelLine& line);
    void storeLevel(std::optional<float> level, ModelLine& line);
    void arm(double due, bool press);
    void runDue(double moment, ModelLine& line);
    void makeController(ModelLine& line);
    void setEnabled(std::optional<bool> state, bool fromSettings, ModelLine& line);
    std::optional<bool> enabledInFile(const ModelLine& line) const;
    std::optional<bool> listenersAct(const ModelLine& line) const;
    nlohmann::json windowState() const;

    bool running_ = false;
    Loaded settings_;
    std::optional<bool> windowVisible_ = false;
    std::optional<bool> appDisabled_ = false;
    std::optional<std::string> frontApp_;
    bool controller_ = false;
    std::optional<bool> enable_;
    bool holder_ = false;
    std::optional<Window> window_;
    int showings_ = 0;
    // The alert notice: none, shown, or dismissed, and the alerts SpringBoard has shown.
    bool noticeAlert_ = false;
    bool noticeVisible_ = false;
    int alertsShown_ = 0;
    std::optional<Finger> finger_;
    bool fingerKnown_ = true;
    std::vector<Timer> timers_;
    std::uint64_t timerOrder_ = 0;
    // False once a timer was armed whose moment the model cannot know: from then on what a wait
    // closes is taken from the state.
    bool timersKnown_ = true;
    // The line left the overlay, or the alert, as the model cannot tell: it is taken from the
    // state after the line.
    bool overlayUnsure_ = false;
    bool alertUnsure_ = false;
};

} // namespace sim::explore
