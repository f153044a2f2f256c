/*
 * Predicts the state a device shows after a line by keeping a model of the extension: its
 * settings, window, alert, finger and timers. Events such as a touch, a listener or a notification
 * change that model and write to the line's prediction, level and clock; timers that fall due run
 * through runDue. An empty optional stands for something the model does not know, and the unsure
 * flags mark parts whose outcome it cannot tell. predict leaves those parts out, and learn then
 * takes them from the real state and clears the flags, so learn has to follow predict.
 */
#include <explore/TweakModel.h>

#include <explore/StoredValue.h>
#include <protocol/DeviceState.h>

#include <defaults/PropertyListJSON.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace sim::explore {
namespace {

using json = nlohmann::json;

// The CoreFoundation numbers the system and the device tell releases apart by.
constexpr double kIOS7 = 847.20; // SBAwayController is gone from here on
constexpr double kIOS8 = 1140.1;
constexpr double kIOS8_2 = 1142.16;
constexpr double kIOS9 = 1240.1;
constexpr double kIOS10 = 1348.00; // SBBulletinBannerController is gone from here on

// The long press's minimum duration, set as the single-precision 0.2.
constexpr double kPressDuration = static_cast<double>(0.2f);
// How far a finger may wander before a long press fails: UIKit's default.
constexpr double kAllowableMovement = 10;
// A window fainter than this takes no touches.
constexpr double kMinimumTouchAlpha = 0.01;
constexpr double kAlertLevel = 2000 + 2;

const std::string kOverlayListener = "com.tovalde.halviopro";
const std::string kUpListener = "com.tovalde.brightnesslistener.up";
const std::string kDownListener = "com.tovalde.brightnesslistener.down";
const std::string kPreferenceChanged = "com.tovalde.halviopro.preferencechanged";
const std::string kSwitchOn = "com.tovalde.halviopro-switchOn";
const std::string kSwitchOff = "com.tovalde.halviopro-switchOff";

// The platform's URL escaping of a string: what may not stand in a URL, and the characters
// ":/?#[]@!$&'()*+,;=" too, as UTF-8 bytes in %XX.
std::string percentEscaped(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    // Taken as unsigned: a byte above 127 held in a negative char would be outside what isalnum
    // accepts and would index kHex below zero.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            escaped += static_cast<char>(c);
        } else {
            // A space, byte 32, gives kHex[2] and kHex[0], so "%20".
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 15];
        }
    }
    return escaped;
}

// An "and" of three values: one known false settles it even when the other is unknown, since an
// empty optional does not compare equal to false.
std::optional<bool> both(std::optional<bool> a, std::optional<bool> b) {
    if (a == false || b == false)
        return false;
    if (a && b)
        return true;
    return std::nullopt;
}

// Three cases are kept apart: an unknown file gives nothing, an absent key the fallback, and a key
// whose value cannot be read gives nothing rather than the fallback.
template <typename T, typename Read>
std::optional<T> loaded(const ModelLine& line, const char* key, T fallback, Read read) {
    if (!line.fileKnown)
        return std::nullopt;
    if (!StoredValue::present(line.file, key))
        return fallback;
    return read(StoredValue::in(line.file, key));
}

} // namespace

// Assigning a new model drops the window, finger, timers and controller of the run before, so the
// settings have to be loaded after it. The lists are expected empty from here on, and later events
// append to them.
void TweakModel::start(ModelLine& line) {
    *this = TweakModel();
    running_ = true;
    load(line);
    auto& prediction = line.prediction;
    for (const char* empty : {"/levels", "/events", "/banners", "/signals"})
        prediction.expect(empty, json::array());
    prediction.expect("/overlay", nullptr);
    prediction.expect("/alert", nullptr);
    prediction.expect("/listeners", json::array({kDownListener, kUpListener, kOverlayListener}));
}

// loadSettings: every field from the domain, or its default; `appDisabled` for the application
// last seen in front, when there is one.
void TweakModel::load(ModelLine& line) {
    settings_.autoDismiss = loaded(line, "autoDismiss", true, StoredValue::truth);
    settings_.dismissTime = loaded(line, "dismissTime", 5.0f, StoredValue::real);
    settings_.alertStyle = loaded(line, "alertStyle", std::int32_t{0}, StoredValue::integer);
    settings_.setAlpha = loaded(line, "setAlpha", 0.1f, StoredValue::real);
    settings_.lumaStep = loaded(line, "lumaStep", false, StoredValue::truth);
    settings_.increment = loaded(line, "Increment", 0.05f, StoredValue::real);
    settings_.forceMode = loaded(line, "forceMode", false, StoredValue::truth);
    // With no application seen yet, appDisabled_ stays as it was. The temporary key string lives
    // to the end of the full expression, so its c_str() holds through the call.
    if (frontApp_)
        appDisabled_ = loaded(line, ("HVDisable-" + *frontApp_).c_str(), false, StoredValue::truth);
}

// Read from the line's file at each call and not kept in settings_, so a change to the file counts
// without a load.
std::optional<bool> TweakModel::enabledInFile(const ModelLine& line) const {
    return loaded(line, "enabled", true, StoredValue::truth);
}

// An unknown appDisabled_ makes the answer unknown, unless the file already says the extension is
// off.
std::optional<bool> TweakModel::listenersAct(const ModelLine& line) const {
    return both(enabledInFile(line),
                appDisabled_ ? std::optional<bool>(!*appDisabled_) : std::nullopt);
}

void TweakModel::activator(const std::string& listener, ModelLine& line) {
    if (listener == kOverlayListener)
        overlayEvent(line);
    else if (listener == kUpListener || listener == kDownListener)
        step(listener == kUpListener, line);
    else
        line.prediction.append("/events", json{{"listener", listener}});
    // A dismissal timer of zero seconds armed just now is already due, so the overlay closes again
    // within the same line.
    runDue(line.now, line);
}

// The toggle. Where the model does not know whether the listener acts or whether the overlay is
// shown, the event's answer tells which half ran, when only one could have answered so.
void TweakModel::overlayEvent(ModelLine& line) {
    const auto acts = listenersAct(line);
    const bool handled = line.answer == "handled";
    enum class Half { none, show, hide, unknown } half = Half::unknown;
    // Known facts come first and the answer is used only for what they leave open. "handled" can
    // come only from a showing; without it, a listener known to act must have hidden the overlay,
    // and one that may not act did nothing if the overlay was known to be hidden. Otherwise hiding
    // and doing nothing look alike, and the half stays unknown.
    if (acts == false)
        half = Half::none;
    else if (acts && windowVisible_)
        half = *windowVisible_ ? Half::hide : Half::show;
    else if (handled)
        half = Half::show;
    else if (acts)
        half = Half::hide;
    else if (windowVisible_ == false)
        half = Half::none;
    json event = {{"listener", kOverlayListener}};
    // "handled" is predicted only where the model knew the half by itself; a half worked out from
    // the answer would merely confirm that answer.
    if (acts == false || (acts && windowVisible_))
        event["handled"] = half == Half::show;
    line.prediction.append("/events", event);
    // A showing proves that the listener acted. With "enabled" known true, the unknown part was
    // the application's flag, which must therefore be false.
    if (half == Half::show && !acts && enabledInFile(line) == true)
        appDisabled_ = false;
    switch (half) {
    case Half::show:
        windowVisible_ = true;
        showWindow(line);
        break;
    case Half::hide:
        hideWindow(line);
        break;
    case Half::unknown:
        // Shown or not, the state tells; a showing before iOS 9 may have armed a timer.
        windowVisible_.reset();
        overlayUnsure_ = true;
        alertUnsure_ = true;
        line.prediction.forgetAppended("/banners");
        if (!line.atLeast(kIOS9))
            timersKnown_ = false;
        break;
    case Half::none:
        break;
    }
}

void TweakModel::showWindow(ModelLine& line) {
    ++showings_;
    holder_ = true;
    // Before iOS 8 no window is kept, though the showing is still counted and its timer and notice
    // follow as usual.
    if (line.atLeast(kIOS8)) {
        double width = line.profile.width, height = line.profile.height;
        const int interface = line.stateInteger(DeviceState::kInterfaceOrientation, 1);
        if (interface == 3 || interface == 4)
            std::swap(width, height);
        // From iOS 9 on the window keeps its portrait size. A profile of 375 by 667 in orientation
        // 3 gives 667 by 375 on iOS 8, and is swapped back to 375 by 667 here.
        if (line.atLeast(kIOS9) && width > height)
            std::swap(width, height);
        // The window takes the alpha loaded at this moment; a later load changes settings_ and
        // leaves this window as it is.
        window_ = Window{showings_,
                         width,
                         height,
                         settings_.setAlpha
                             ? std::optional<double>(static_cast<double>(*settings_.setAlpha))
                             : std::nullopt,
                         true,
                         0};
    }
    if (!line.atLeast(kIOS9)) {
        if (settings_.autoDismiss == true && settings_.dismissTime) {
            double interval = static_cast<double>(*settings_.dismissTime);
            // A NaN must not become a due time: it would compare false with every moment, so the
            // timer would never fire, and it would upset the search for the earliest one.
            if (std::isnan(interval) || interval < 0)
                interval = 0;
            // Hiding the overlay does not withdraw this timer, so it can close a later showing:
            // with 5 seconds, shown at 0, hidden at 2 and shown again at 4, the overlay closes at
            // 5.
            arm(line.now + interval, false);
        } else if (settings_.autoDismiss != false) {
            // A timer the model cannot place may fire at once, closing what it just showed.
            timersKnown_ = false;
            firedUnsure(line);
        }
    }
    notice(line);
}

void TweakModel::notice(ModelLine& line) {
    // Without the style, either an alert or a banner may have come up, so neither is predicted for
    // this line.
    if (!settings_.alertStyle) {
        alertUnsure_ = true;
        line.prediction.forgetAppended("/banners");
        return;
    }
    // The count goes up at each showing, even if the alert of an earlier one is still visible.
    if (*settings_.alertStyle == 2) {
        noticeAlert_ = true;
        noticeVisible_ = true;
        ++alertsShown_;
        return;
    }
    if (*settings_.alertStyle != 1 || line.atLeast(kIOS10))
        return;
    json banner = {{"title", "Halvio Pro2"},
                   {"message", "Enable Brightness Change Mode"},
                   {"sectionID", "com.apple.Preferences"}};
    // From 8.2 up to iOS 9 the banner carries two date members and goes to feed 2; the profile's
    // banner5 picks the longer call, and the sound flag goes with it.
    if (line.atLeast(kIOS8_2) && !line.atLeast(kIOS9)) {
        const bool five = line.profile.banner5;
        banner.update({{"date", nullptr},
                       {"lastInterruptDate", nullptr},
                       {"defaultAction", true},
                       {"feed", 2},
                       {"call", five ? "observer:addBulletin:forFeed:playLightsAndSirens:withReply:"
                                     : "observer:addBulletin:forFeed:"},
                       {"playLightsAndSirens", five}});
    } else {
        banner.update({{"defaultAction", false},
                       {"feed", 1},
                       {"call", "observer:addBulletin:forFeed:"},
                       {"playLightsAndSirens", false}});
    }
    line.prediction.append("/banners", banner);
}

void TweakModel::hideWindow(ModelLine&) {
    holder_ = true;
    // The window is hidden and not dropped, so the overlay is still predicted as an object, with
    // "visible" false, until the next showing replaces it.
    if (window_)
        window_->visible = false;
    windowVisible_ = false;
    if (noticeAlert_)
        noticeVisible_ = false;
}

// The toggle's hiding half calls hideWindow alone; the press, the timer and a change of
// application come through here and correct the level as well.
void TweakModel::dismissOverlay(ModelLine& line) {
    hideWindow(line);
    correctRange(line);
}

// A level read at or beyond an end of the scale is put back to that end.
void TweakModel::correctRange(ModelLine& line) {
    const auto level = line.readLevel();
    // Whether an unknown level was corrected cannot be told, so the level after it is unknown too.
    if (!level)
        line.setLevel(std::nullopt);
    else if (*level >= 1.0f)
        line.setLevel(1.0f);
    else if (static_cast<double>(*level) <= -0.01)
        line.setLevel(0.0f);
}

void TweakModel::step(bool up, ModelLine& line) {
    const auto acts = both(settings_.lumaStep, listenersAct(line));
    const bool handled = line.answer == "handled";
    json event = {{"listener", up ? kUpListener : kDownListener}};
    if (acts)
        event["handled"] = *acts;
    line.prediction.append("/events", event);
    // When the model cannot tell whether the listener acts, the event's own answer decides.
    if (!(acts ? *acts : handled))
        return;
    const auto level = line.readLevel();
    const auto increment = settings_.increment;
    const auto force = settings_.forceMode;
    if (!level || !increment || !force) {
        line.setLevel(std::nullopt);
    } else {
        // One step in single precision, as the listener takes it: five increments with force.
        const float change = *force ? (up ? 5.0f : -5.0f) * *increment : *increment;
        // With force the change already carries its sign: an increment of 0.05 makes it -0.25 for
        // a step down, so 0.5 goes to 0.25. Without force it is the plain increment, which a step
        // down has to subtract, giving 0.45.
        const float target = up || *force ? *level + change : *level - change;
        line.setLevel(target);
        // The ends are tested against the level read before the step, not against the target: a
        // step up from 0.98 asks for 1.03, and a step that starts at 1 or above ends by setting 1.
        if (up && *level >= 1.0f)
            line.setLevel(1.0f);
        if (!up && *level <= 0.0f)
            line.setLevel(0.0f);
    }
    // Passes the level read before the step: a step from 0.5 to 0.55 stores 0.5.
    if (line.atLeast(kIOS8) && !line.atLeast(kIOS9))
        storeLevel(level, line);
}

// The iOS 8 write of the level into SpringBoard's preferences, and its signal.
void TweakModel::storeLevel(std::optional<float> level, ModelLine& line) {
    if (level)
        line.prediction.expect("/springboardPrefs/SBBacklightLevel2",
                               stateNumber(static_cast<double>(*level)));
    else
        line.prediction.forget("/springboardPrefs");
    // The signal is expected even when the level written is unknown.
    line.prediction.append("/signals",
                           json{{"application", "com.apple.springboard"}, {"key", "SBEnableALS"}});
}

void TweakModel::touchDown(double x, double y, ModelLine& line) {
    const bool shown = window_ && window_->visible;
    // An unknown alpha leaves open both where the touch goes and whether a press starts, so no
    // timer is armed; the later moves and the lift work with an unknown finger instead.
    if (shown && !window_->alpha) {
        // Whether the window takes the touch rests on an alpha the model does not know.
        finger_ = Finger{};
        fingerKnown_ = false;
        line.prediction.forget("/touchesToHomeScreen");
        return;
    }
    // The far edges are outside: on a window 320 wide, x 319.9 hits and 320 misses. The negated
    // comparison lets a NaN alpha count as taking touches.
    const bool hit = shown && !(*window_->alpha < kMinimumTouchAlpha) && x >= 0 && y >= 0 &&
                     x < window_->width && y < window_->height;
    fingerKnown_ = true;
    if (!hit) {
        finger_ = Finger{};
        line.prediction.expect("/touchesToHomeScreen",
                               line.before.value(DeviceState::kTouchesToHomeScreen, 0) + 1);
        return;
    }
    finger_ = Finger{true, window_->showing, true, false, x, y, x, y, Press::possible};
    // Recognition comes from this timer: a press held for 0.2 seconds reaches recognize through
    // runDue, unless a movement or the lift removes the timer first.
    arm(line.now + kPressDuration, true);
}

void TweakModel::touchMove(double x, double y, ModelLine& line) {
    if (!finger_)
        return;
    if (!fingerKnown_) {
        line.setLevel(std::nullopt);
        overlayUnsure_ = true;
        return;
    }
    if (!finger_->onView)
        return;
    // Measured from where the touch began, not from the last point: two moves of 6 points the same
    // way make 12 and fail the press.
    if (finger_->press == Press::possible &&
        std::hypot(x - finger_->startX, y - finger_->startY) > kAllowableMovement) {
        finger_->press = Press::failed;
        // Only the press timer goes; a dismissal timer armed by a showing still runs.
        std::erase_if(timers_, [](const Timer& timer) { return timer.press; });
    } else if (finger_->press == Press::recognized) {
        pressAction(line);
    }
    // Once the press is recognized the view gets no more movements, so they repeat the dismissal
    // and no longer change the level by their distance.
    if (!finger_->cancelled && finger_->touched)
        moveView(x, y, line);
    // Stored after moveView, which measures the movement from the previous point.
    finger_->x = x;
    finger_->y = y;
    runDue(line.now, line);
}

// touchesMoved: the correction of the level read, then the level read plus the movement's change
// along the axis the orientation and "landscape" choose.
void TweakModel::moveView(double x, double y, ModelLine& line) {
    // A movement counts for the window the finger went down on; a window from a later showing has
    // another number and is left alone.
    if (window_ && window_->showing == finger_->showing)
        ++window_->moved;
    // Read before the correction, and the change is added to this value: at 1.2 the correction
    // sets 1, then a change of 0.1 sets 1.3.
    const auto level = line.readLevel();
    correctRange(line);
    if (!line.atLeast(kIOS8))
        return;
    // The interface's orientation on iOS 8, the device's from iOS 9 on.
    const int orientation = line.stateInteger(
        line.atLeast(kIOS9) ? DeviceState::kOrientation : DeviceState::kInterfaceOrientation, 1);
    // Other values, such as a device lying flat, choose no axis, so only the correction above
    // remains.
    if (orientation < 1 || orientation > 4)
        return;
    const auto horizontal = loaded(line, "landscape", true, StoredValue::truth);
    if (!level || !horizontal) {
        line.setLevel(std::nullopt);
        return;
    }
    const double px = finger_->x, py = finger_->y;
    double change = 0;
    // In orientation 1, 20 points to the right add 20 / 200 = 0.1 when "landscape" is true; when
    // it is false, 30 points down give 30 / -300 = -0.1. The other cases turn the axes to match.
    switch (orientation) {
    case 1:
        change = *horizontal ? (x - px) / 200.0 : (y - py) / -300.0;
        break;
    case 2:
        change = *horizontal ? (px - x) / 200.0 : (py - y) / -300.0;
        break;
    case 3:
        change = *horizontal ? (y - py) / 200.0 : (px - x) / -300.0;
        break;
    default:
        change = *horizontal ? (py - y) / 200.0 : (x - px) / -300.0;
        break;
    }
    line.setLevel(*level + static_cast<float>(change));
}

void TweakModel::touchUp(bool cancelled, ModelLine& line) {
    if (!finger_)
        return;
    // The finger may have been on the window, so a dismissal, a stored level and a signal are all
    // possible and none is predicted.
    if (!fingerKnown_) {
        line.setLevel(std::nullopt);
        line.prediction.forget("/springboardPrefs");
        line.prediction.forgetAppended("/signals");
        overlayUnsure_ = true;
    } else if (finger_->onView) {
        std::erase_if(timers_, [](const Timer& timer) { return timer.press; });
        if (finger_->press == Press::recognized)
            pressAction(line);
        // On iOS 8 a touch that ends normally stores the level; one cancelled by the line, or by
        // its own recognized press, stores nothing.
        if (!finger_->cancelled && !cancelled && line.atLeast(kIOS8) && !line.atLeast(kIOS9))
            storeLevel(line.readLevel(), line);
    }
    // Cleared before the timers run, so nothing that falls due now can act on a finger already
    // lifted.
    finger_.reset();
    fingerKnown_ = true;
    runDue(line.now, line);
}

// The long press's action, at its start, at every movement after and at its end.
void TweakModel::pressAction(ModelLine& line) {
    // The dismissal timer's firing comes here as well, through runDue.
    dismissOverlay(line);
    windowVisible_ = false;
}

void TweakModel::recognize(ModelLine& line) {
    if (!finger_ || !finger_->onView || finger_->press != Press::possible)
        return;
    finger_->press = Press::recognized;
    pressAction(line);
    // Recognition takes the touch away from the view: later moves skip moveView, and the lift
    // stores no level.
    finger_->cancelled = true;
    finger_->touched = false;
}

void TweakModel::front(const std::optional<std::string>& application, ModelLine& line) {
    // Before iOS 7 a locked device ignores the change completely: the overlay stays and the
    // application is not recorded.
    if (line.before.value(DeviceState::kLocked, false) && !line.atLeast(kIOS7))
        return;
    // With no application named, the last one seen stays, and its "HVDisable-" flag still governs
    // the listeners.
    if (application && !application->empty())
        frontApp_ = application;
    if (frontApp_)
        appDisabled_ = loaded(line, ("HVDisable-" + *frontApp_).c_str(), false, StoredValue::truth);
    dismissOverlay(line);
    runDue(line.now, line);
}

void TweakModel::arm(double due, bool press) {
    // The running number settles ties: of two timers due at the same moment, the one armed first
    // fires first.
    timers_.push_back({due, timerOrder_++, press});
}

void TweakModel::runDue(double moment, ModelLine& line) {
    for (;;) {
        // The search starts over after each firing, because the action may itself remove timers.
        // The timer is copied before the erase, which invalidates the iterator.
        auto next =
            std::min_element(timers_.begin(), timers_.end(), [](const auto& a, const auto& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == timers_.end() || !(next->due <= moment))
            return;
        const Timer timer = *next;
        timers_.erase(next);
        // The action sees the timer's own moment as the time, and the clock does not go back for a
        // timer that is overdue.
        line.now = std::max(line.now, timer.due);
        if (timer.press)
            recognize(line);
        else
            pressAction(line);
    }
}

void TweakModel::waitUntil(double target, ModelLine& line) {
    // Timers fire at their own moments before the clock reaches the target: with timers due at 5
    // and 5.2, a wait until 6 passes through both and ends at 6.
    runDue(target, line);
    line.now = target;
    // A timer the model cannot place, or a press on a finger it cannot place, may close the
    // overlay on the way.
    if (!timersKnown_ || (finger_ && !fingerKnown_))
        firedUnsure(line);
}

// The level becomes unknown too, because a dismissal also corrects it. learn settles the overlay
// and the alert from the state.
void TweakModel::firedUnsure(ModelLine& line) {
    overlayUnsure_ = true;
    alertUnsure_ = true;
    windowVisible_.reset();
    line.setLevel(std::nullopt);
}

// Writes the file and posts the name; the controller's own state changes when deliver handles that
// name.
void TweakModel::switchSet(bool on, ModelLine& line) {
    line.write("enabled", json(on));
    line.posts.push_back(on ? kSwitchOn : kSwitchOff);
}

// The "prefs:" address of the pane, by PreferenceOrganizer2's files: N, its settings hold
// "TweaksName"; S, "ShowTweaks" is true; K, they hold it at all; D, its library is installed;
// P, its settings file exists.
void TweakModel::switchAlternate(ModelLine& line) {
    const std::string top = "prefs:root=Halvio%20Pro";
    const std::string group = "prefs:root=Tweaks&path=Halvio%20Pro";
    const auto& organizer = *line.organizer;
    const json& settings = organizer.settings;
    const bool hasSettings = settings.is_object();
    const bool named = hasSettings && settings.contains("TweaksName");
    const bool shown = hasSettings && settings.contains("ShowTweaks");
    // An absent "ShowTweaks" counts as false, while one whose value cannot be read stays unknown
    // and leads to the unknown address below.
    const auto show = shown ? StoredValue::truth(settings["ShowTweaks"]) : false;
    const json& name = StoredValue::in(settings, "TweaksName");
    // The name matters only where it would go into the address. Requiring a string there also
    // keeps get<std::string>() below from throwing.
    if (!organizer.known || !show || (named && *show && organizer.library && !name.is_string())) {
        line.opened.push_back(ModelLine::kUnknownURL);
        return;
    }
    std::string url;
    // A pane named "My Tweaks", shown and with the library installed, gives
    // "prefs:root=My%20Tweaks&path=Halvio%20Pro"; an empty name falls back to the group. Without a
    // name, the library alone is enough for the group, unless "ShowTweaks" is present and false.
    if (named)
        url = *show && organizer.library
                  ? (name.get<std::string>().empty()
                         ? group
                         : "prefs:root=" + percentEscaped(name.get<std::string>()) +
                               "&path=Halvio%20Pro")
                  : top;
    else
        url = !organizer.library ? top : *show || !hasSettings || !shown ? group : top;
    line.opened.push_back(url);
}

void TweakModel::deliver(const std::string& name, ModelLine& line) {
    if (name == kPreferenceChanged) {
        // Loaded first, so the settings are fresh whether or not the controller exists yet.
        load(line);
        // prefsChanged: the stored state taken in, with no write.
        if (!controller_)
            makeController(line);
        // An absent key counts as false here, whereas enabledInFile takes it as true.
        setEnabled(loaded(line, "enabled", false, StoredValue::truth), true, line);
    } else if (name == kSwitchOn || name == kSwitchOff) {
        if (!controller_)
            makeController(line);
        setEnabled(name == kSwitchOn, false, line);
    }
    runDue(line.now, line);
}

// HalvioController's creation: "enabled" from the file, true when it holds none, written
// through the user-defaults suite.
void TweakModel::makeController(ModelLine& line) {
    controller_ = true;
    enable_ = enabledInFile(line);
    line.write("enabled", enable_ ? std::optional<json>(*enable_) : std::nullopt);
}

void TweakModel::setEnabled(std::optional<bool> state, bool fromSettings, ModelLine& line) {
    if (!state) {
        enable_.reset();
        return;
    }
    // An unchanged state causes no write; an unknown enable_ does not equal a known state and goes
    // on.
    if (enable_ == state)
        return;
    const bool known = enable_.has_value();
    enable_ = state;
    // A state that came from the file is not written back to it.
    if (fromSettings)
        return;
    // Unknown before, the write may have been made or not: it shows only where the file holds
    // something else.
    if (known || StoredValue::in(line.file, "enabled") != json(*state))
        line.write("enabled", known ? std::optional<json>(*state) : std::nullopt);
}

json TweakModel::windowState() const {
    const json frame = {0.0, 0.0, window_->width, window_->height};
    json state = {{"visible", window_->visible},
                  {"frame", frame},
                  {"level", kAlertLevel},
                  {"key", true},
                  {"color", "yellow"},
                  {"views", json::array({{{"frame", frame},
                                          {"color", "blue"},
                                          {"handedOn", {{"moved", window_->moved}}}}})},
                  {"recognizers", 1}};
    // An unknown alpha is left out instead of guessed; learn fills it in from the state.
    if (window_->alpha)
        state["alpha"] = stateNumber(*window_->alpha);
    return state;
}

void TweakModel::predict(ModelLine& line) const {
    auto& prediction = line.prediction;
    // What is unsure gets no expectation at all, so the real state cannot contradict a guess.
    // windowState needs a window, hence the test before the call.
    if (!overlayUnsure_)
        prediction.expect("/overlay",
                          !line.atLeast(kIOS8) || !window_ ? json(nullptr) : windowState());
    if (!alertUnsure_)
        prediction.expect("/alert", !noticeAlert_ ? json(nullptr)
                                                  : json{{"title", "Enable Brightness Change"},
                                                         {"message", nullptr},
                                                         {"buttons", 0},
                                                         {"visible", noticeVisible_},
                                                         {"shown", alertsShown_}});
    const auto enabled = enabledInFile(line);
    const json& switches = StoredValue::in(line.before, DeviceState::kSwitch);
    // The identifiers come from the state before the line, and a null there yields no items. Where
    // the file's "enabled" is known, all of them are expected to follow it.
    for (const auto& [identifier, state] : switches.items())
        if (enabled && switches.is_object())
            prediction.expect("/switch/" + identifier, *enabled ? "on" : "off");
}

void TweakModel::learn(const json& after, const ModelLine& line) {
    const json& overlay = StoredValue::in(after, DeviceState::kOverlay);
    if (overlayUnsure_ && line.atLeast(kIOS8)) {
        if (overlay.is_object()) {
            const bool visible = overlay.value("visible", false);
            const json frame = overlay.value("frame", json::array());
            const json views = overlay.value("views", json::array());
            // A visible overlay where the model had none, or a hidden one, is a new showing. It
            // takes a new number, so a finger from an earlier showing no longer counts its
            // movements on it.
            const bool fresh = visible && (!window_ || !window_->visible);
            if (fresh || !window_)
                window_ = Window{fresh ? ++showings_ : showings_,
                                 frame.size() == 4 ? frame[2].get<double>() : 0,
                                 frame.size() == 4 ? frame[3].get<double>() : 0,
                                 std::nullopt,
                                 visible,
                                 0};
            window_->visible = visible;
            window_->moved = views.size() == 1 && views[0].contains("handedOn")
                                 ? views[0]["handedOn"].value("moved", 0)
                                 : 0;
            windowVisible_ = visible;
        } else {
            window_.reset();
            windowVisible_ = false;
        }
    } else if (!windowVisible_ && line.atLeast(kIOS8)) {
        windowVisible_ = overlay.is_object() && overlay.value("visible", false);
    }
    // A window made above starts without an alpha and gets it here, as does one shown while
    // "setAlpha" could not be read.
    if (window_ && !window_->alpha && overlay.is_object())
        window_->alpha = Prediction::number(overlay.value("alpha", json()));
    if (alertUnsure_) {
        const json alert = after.value(DeviceState::kAlert, json());
        noticeAlert_ = alert.is_object();
        noticeVisible_ = noticeAlert_ && alert.value("visible", false);
        alertsShown_ = noticeAlert_ ? alert.value("shown", 0) : 0;
    }
    // The gaps are now filled from the state, so the next line is predicted in full again.
    overlayUnsure_ = false;
    alertUnsure_ = false;
}

} // namespace sim::explore
