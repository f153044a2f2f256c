/*
 * Judges one step of a session from its words, its answer and the states on either side of it.
 * Seven tests run each time, and the first in the list that fails is reported with its cause, a
 * message and, where there is one, a script line that shows it. Where the session itself has made
 * an outcome uncertain, by a wild number or a changed timer for example, the test concerned stands
 * aside; it learns this from the model, which must not have taken in the step yet.
 */
#include <explore/Promises.h>

#include <explore/Prediction.h>

#include <protocol/DeviceState.h>
#include <script/NumberWord.h>

#include <Foundation/Unicode.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>

namespace sim::explore {
namespace {

const std::string kOverlayListener = "com.tovalde.halviopro";

// A short line can be asked for its third word and simply fails to match, so the tests need not
// look at the length first.
std::string word(const std::vector<std::string>& words, std::size_t index) {
    return index < words.size() ? words[index] : "";
}

// Nine significant digits tell any two single-precision levels apart, so an expect line names the
// level that was meant.
std::string numberText(double value) {
    return sim::numberText(value, NumberForm::significant(9));
}

// A file that is missing or is no dictionary has no keys, so a step that ends that way counts as
// losing each key there was.
std::set<std::string> keysOf(const nlohmann::json& state) {
    std::set<std::string> keys;
    auto file = state.find(DeviceState::kSettingsFile);
    if (file != state.end() && file->is_object())
        for (const auto& [key, value] : file->items())
            keys.insert(key);
    return keys;
}

// The keys of the settings file the line removes; every key for a file or domain removed whole.
std::optional<std::set<std::string>> removedBy(const std::vector<std::string>& words) {
    const std::string name = word(words, 0), verb = word(words, 1);
    // Three words name the domain alone and free all its keys; a fourth frees one. "defaults
    // delete com.tovalde.halviopro enabled" gives the set of "enabled", and the same line without
    // its last word gives the empty optional.
    if (name == "defaults" && verb == "delete" && word(words, 2) == Promises::kDomain)
        return words.size() == 3 ? std::nullopt : std::optional(std::set{word(words, 3)});
    if (name == "plist" && verb == "delete" && word(words, 2) == Promises::kSettingsPath)
        return std::set{word(words, 3)};
    if (name == "file" && verb == "remove" && word(words, 2) == Promises::kSettingsPath)
        return std::nullopt;
    // An empty set is the opposite of the empty optional above: here no key may go.
    return std::set<std::string>{};
}

bool isOverlayEvent(const std::vector<std::string>& words) {
    return word(words, 0) == "activator" && word(words, 1) == "send" &&
           word(words, 2) == kOverlayListener;
}

// "enabled" as the listeners read it: missing, or a boolean true. Other values are left out of
// the promises, being read by rules of their own type.
bool plainlyEnabled(const nlohmann::json& state) {
    // The call to value returns a copy, which this reference keeps alive to the end of the
    // function.
    const auto& file = state.value(DeviceState::kSettingsFile, nlohmann::json());
    if (!file.is_object() || !file.contains("enabled"))
        return true;
    // A number 1 is not equal to true in this comparison, so a file holding it leaves the
    // overlay's promise unjudged.
    return file["enabled"] == true;
}

// The lock is read before the line, and the two front applications must differ: naming the one
// already in front is no change.
bool frontChanged(const Promises::Step& step) {
    return word(step.words, 0) == "front" && !step.before.value(DeviceState::kLocked, false) &&
           step.before.value(DeviceState::kFront, nlohmann::json()) !=
               step.after.value(DeviceState::kFront, nlohmann::json());
}

Violation broken(std::string promise, std::string how, std::string message,
                 std::vector<std::string> expects) {
    return {std::move(promise), std::move(how), std::move(message), std::move(expects)};
}

} // namespace

// Written and read back, a value is itself unless it holds a number JSON has no word for, text
// that is not UTF-8 (which writing refuses) or bytes (which it writes as an object).
bool Promises::wellFormed(const nlohmann::json& value) {
    // Text of ASCII alone is settled by the scan, the rest by decoding it. Without the cast a byte
    // such as 0xC3 would be negative where char is signed, and would pass as ASCII.
    auto text = [](const std::string& bytes) {
        return std::all_of(bytes.begin(), bytes.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
               platform::Unicode::codePoints(bytes).has_value();
    };
    switch (value.type()) {
    case nlohmann::json::value_t::number_float:
        return std::isfinite(value.get<double>());
    case nlohmann::json::value_t::string:
        return text(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
        return std::all_of(value.begin(), value.end(), wellFormed);
    case nlohmann::json::value_t::object:
        // Keys are written as text too, so a bad key spoils the object as a bad value does.
        for (const auto& [key, entry] : value.items())
            if (!text(key) || !wellFormed(entry))
                return false;
        return true;
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        return false;
    default:
        return true;
    }
}

std::optional<Violation> Promises::check(const SessionModel& model, const Step& step) const {
    // The list holds results already worked out, so each test must cope with states that break the
    // rules of the others. The order only decides which failure is reported when there are
    // several.
    for (auto found : {alive(model, step), json(step), propertyList(step), keys(step),
                       overlay(model, step), range(model, step), swipe(model, step)})
        if (found)
            return found;
    return std::nullopt;
}

std::optional<Violation> Promises::alive(const SessionModel& model, const Step& step) const {
    const auto& processes = step.after.value(DeviceState::kProcesses, nlohmann::json::object());
    for (const auto& [name, how] : processes.items()) {
        if (how == "running")
            continue;
        // Just SpringBoard has an excuse for not running: the session killed it earlier, or this
        // very line is the crash, which the model has not heard of yet. Any other process found
        // stopped breaks the promise.
        const bool stopped =
            name == "SpringBoard" && (model.killedSpringBoard() || word(step.words, 0) == "crash");
        if (!stopped)
            return broken("alive", name + " " + how.get<std::string>(),
                          name + " " + how.get<std::string>() + " though nothing stopped it",
                          {"expect processes." + name + " == running"});
    }
    return std::nullopt;
}

std::optional<Violation> Promises::json(const Step& step) const {
    if (!wellFormed(step.answer))
        return broken("json", "answer", "the answer is no well-formed JSON", {});
    if (!wellFormed(step.after))
        return broken("json", "state", "the state is no well-formed JSON", {"state"});
    return std::nullopt;
}

std::optional<Violation> Promises::propertyList(const Step& step) const {
    std::error_code error;
    // Joining an absolute path would throw the root away, so the leading slash is cut: a root of
    // /tmp/d gives /tmp/d/var/mobile and so on.
    const auto file = root_ / std::string(kSettingsPath).substr(1);
    // A null in the state fits a missing file as well as one that cannot be read as a dictionary,
    // so the disk decides between them. With the error code, a path that cannot be examined counts
    // as no file instead of throwing.
    if (!std::filesystem::is_regular_file(file, error) ||
        !step.after.value(DeviceState::kSettingsFile, nlohmann::json()).is_null())
        return std::nullopt;
    return broken("plist", "", "the settings file is no longer a property list of a dictionary",
                  {"expect settingsFile != null"});
}

// Only names are compared: a value may change and a key may be added freely. Where the line
// removes the whole file there is nothing left to hold it to.
std::optional<Violation> Promises::keys(const Step& step) const {
    auto removed = removedBy(step.words);
    if (!removed)
        return std::nullopt;
    const auto after = keysOf(step.after);
    for (const auto& key : keysOf(step.before))
        if (!after.contains(key) && !removed->contains(key))
            return broken("keys", "", "the settings file lost the key " + key,
                          {"expect /settingsFile contains " + key});
    return std::nullopt;
}

std::optional<Violation> Promises::overlay(const SessionModel& model, const Step& step) const {
    // The promise is one-sided: it asks whether the overlay is still shown when it had to close,
    // never whether it closed without a cause.
    if (!SessionModel::overlayVisible(step.after))
        return std::nullopt;
    const bool wasVisible = SessionModel::overlayVisible(step.before);
    // Each cause below may overwrite the one before, so when several apply the last names the
    // violation.
    std::string closer;
    // The event is judged only where no setting could hold it back: "enabled" is missing or true,
    // and the session wrote nothing about suspension.
    if (wasVisible && isOverlayEvent(step.words) && !model.wroteSuspension() &&
        plainlyEnabled(step.before))
        closer = "a second event";
    if (wasVisible && frontChanged(step))
        closer = "a change of the front application";
    const auto& finger = model.finger();
    // The finger must belong to the showing that is still up and must have stayed within 5 points.
    // A touch at 10.0 is not judged by a wait that ends at 10.2, but is by one that ends at 10.4.
    if (wasVisible && word(step.words, 0) == "wait" && finger && finger->onOverlay &&
        finger->showing == model.showing() && finger->farthest < 5 &&
        step.after.value(DeviceState::kTime, 0.0) - finger->downAt >= 0.3)
        closer = "a long press";
    const std::string release = step.after.value(DeviceState::kRelease, "");
    // Only releases whose text begins with "8." are held to the timer, so "18.0" is not. Shown at
    // 12, the overlay may still be there at 17 but not at 17.1; the 1e-6 takes up rounding in the
    // added times.
    if (wasVisible && release.rfind("8.", 0) == 0 && !model.changedDismissTimer() &&
        step.after.value(DeviceState::kTime, 0.0) > model.shownAt() + 5 + 1e-6)
        closer = "the dismiss timer";
    if (closer.empty())
        return std::nullopt;
    return broken("overlay", closer, "the overlay is still shown after " + closer,
                  {"expect overlay.visible == false"});
}

// Where the system corrects the level: at the overlay's closing (other than by the toggle), at
// every change of the front application while unlocked, and at a step from beyond its end.
std::optional<Violation> Promises::range(const SessionModel& model, const Step& step) const {
    auto after = Prediction::number(step.after.value(DeviceState::kBrightness, nlohmann::json()));
    auto before = Prediction::number(step.before.value(DeviceState::kBrightness, nlohmann::json()));
    if (!after)
        return std::nullopt;
    // NaN fails both comparisons and an infinity fails one of them, so the pair catches all three.
    const std::vector<std::string> finite = {"expect brightness < 1e300",
                                             "expect brightness > -1e300"};
    // A level that is no finite number is a break at any step, without waiting for a correction,
    // unless the session wrote such a number itself.
    if (!std::isfinite(*after) && !model.wroteWildNumber())
        return broken("finite", "", "the level is " + numberText(*after), finite);
    const std::string name = word(step.words, 0);
    // An overlay that went with a respring or a crash did not close in the ordinary way, so no
    // correction is expected of it.
    const bool closed = SessionModel::overlayVisible(step.before) &&
                        !SessionModel::overlayVisible(step.after) && !isOverlayEvent(step.words) &&
                        name != "respring" && name != "crash";
    const std::string listener = word(step.words, 2);
    // A step is judged only when it was handled and began at or beyond its own end: ".up" from
    // 1.05 is, ".up" from 0.95 is not, even if it lands above 1. The name step_ is a local, kept
    // apart from the parameter step.
    const bool step_ = name == "activator" && step.answer == "handled" && before &&
                       ((listener.ends_with(".up") && *before >= 1) ||
                        (listener.ends_with(".down") && *before <= 0));
    if (!closed && !frontChanged(step) && !step_)
        return std::nullopt;
    // After a wild write only NaN is excused here; an infinite level still goes on to the bounds.
    if (std::isnan(*after) && model.wroteWildNumber())
        return std::nullopt;
    // The low bound is -0.01 and not 0, because the correction leaves a level just below zero
    // alone: -0.005 passes.
    if (*after >= -0.01 && *after <= 1)
        return std::nullopt;
    const std::string at = closed ? "the overlay's closing" : step_ ? "a step" : "a front change";
    return broken("range", at, "the level is " + numberText(*after) + " after " + at,
                  {*after > 1 ? "expect brightness <= 1" : "expect brightness >= -0.01"});
}

// The level a move of the finger sets where the view that has the touch is known: the touch came
// down on the overlay too short a time ago for the long press to have taken it, and "landscape"
// is absent, a boolean or a number. The level read, plus the change by the orientation's row and
// the mode, in single precision; below iOS 8, and in an orientation of none of the four rows,
// only the correction.
std::optional<float> Promises::levelAfterMove(const SessionModel::Finger& finger, double x,
                                              double y, const nlohmann::json& before, float level) {
    // The limit is 0.15 seconds where the overlay's test waits for 0.3 before it calls a press
    // certain. Between the two neither claims to know.
    if (!finger.onOverlay || before.value(DeviceState::kTime, 0.0) - finger.downAt >= 0.15)
        return std::nullopt;
    const auto& file = before.value(DeviceState::kSettingsFile, nlohmann::json());
    // A missing key counts as true, and a number as true unless it is 0.
    const auto landscape =
        file.is_object() && file.contains("landscape") ? file["landscape"] : nlohmann::json(true);
    if (!landscape.is_boolean() && !landscape.is_number())
        return std::nullopt;
    const bool horizontal =
        landscape.is_boolean() ? landscape.get<bool>() : landscape.get<double>() != 0;
    const std::string release = before.value(DeviceState::kRelease, "");
    // Reading stops at a second dot, so "8.4.1" gives 8.4. Text without a leading digit is turned
    // away below, as it would read as 0 and pass for a release under 8.
    const double number = std::strtod(release.c_str(), nullptr);
    if (release.empty() || !std::isdigit(static_cast<unsigned char>(release[0])))
        return std::nullopt;
    // The place to read depends on the release: none below 8, the interface orientation on 8, the
    // other one from 9 on. A value of 0, given or missing, leads to the default case.
    const int orientation =
        number < 8
            ? 0
            : before.value(
                  number < 9 ? DeviceState::kInterfaceOrientation : DeviceState::kOrientation, 0);
    const double px = finger.x, py = finger.y;
    double change = 0;
    // A full level takes 200 points of travel in the horizontal mode and 300 in the other. In
    // orientation 1, x going from 100 to 150 adds 0.25; in the other mode y going from 300 to 240
    // gives -60 / -300, which adds 0.2.
    switch (orientation) {
    case 1:
        change = horizontal ? (x - px) / 200.0 : (y - py) / -300.0;
        break;
    case 2:
        change = horizontal ? (px - x) / 200.0 : (py - y) / -300.0;
        break;
    case 3:
        change = horizontal ? (y - py) / 200.0 : (px - x) / -300.0;
        break;
    case 4:
        change = horizontal ? (py - y) / 200.0 : (x - px) / -300.0;
        break;
    default:
        // The low end is compared in double precision on purpose of the last digits: the float
        // nearest to -0.01 lies slightly above it and is left as it is, while -0.02 becomes 0.
        return level >= 1.0f ? 1.0f : static_cast<double>(level) <= -0.01 ? 0.0f : level;
    }
    // The change is rounded to single precision before it is added, which settles the last digits.
    // The sum is not held to the ends: 0.95 and 0.25 give 1.2.
    return level + static_cast<float>(change);
}

std::optional<Violation> Promises::swipe(const SessionModel& model, const Step& step) const {
    const auto& finger = model.finger();
    if (word(step.words, 0) != "touch" || word(step.words, 1) != "move" || !finger ||
        step.words.size() != 4)
        return std::nullopt;
    auto before = Prediction::number(step.before.value(DeviceState::kBrightness, nlohmann::json()));
    auto after = Prediction::number(step.after.value(DeviceState::kBrightness, nlohmann::json()));
    if (!before || !after || !std::isfinite(*before) || !std::isfinite(*after))
        return std::nullopt;
    // The finger in the model is still where it was before this move, so these are the end of the
    // stroke and finger->x and finger->y its start.
    const double x = std::strtod(step.words[2].c_str(), nullptr);
    const double y = std::strtod(step.words[3].c_str(), nullptr);
    // Where the rule is known the level must match it; elsewhere only a bound on the change is
    // checked further down.
    if (auto wanted = levelAfterMove(*finger, x, y, step.before, static_cast<float>(*before))) {
        if (std::fabs(*after - *wanted) <= 1e-6 * std::max(1.0, std::fabs(*after)))
            return std::nullopt;
        return broken("swipe", "",
                      "a move from " + numberText(finger->x) + " " + numberText(finger->y) +
                          " to " + numberText(x) + " " + numberText(y) + " took the level from " +
                          numberText(*before) + " to " + numberText(*after) + ", not " +
                          numberText(*wanted),
                      {"expect brightness ~= " + numberText(*wanted)});
    }
    // A movement below iOS 8 does no more than correct a level beyond the ends.
    if ((*after == 1 && *before >= 1) || (*after == 0 && *before <= -0.01))
        return std::nullopt;
    // The steepest rate is a full level in 200 points, so the straight distance bounds the change
    // whichever axis counts: 30 across and 40 down is 50 points and at most 0.25. The small terms
    // leave room for rounding, growing with the level.
    const double most = std::hypot(x - finger->x, y - finger->y) / 200 + 1e-5 +
                        1e-6 * std::max(std::fabs(*before), std::fabs(*after));
    if (std::fabs(*after - *before) <= most)
        return std::nullopt;
    return broken("swipe", "",
                  "a move of " + numberText(std::hypot(x - finger->x, y - finger->y)) +
                      " points took the level from " + numberText(*before) + " to " +
                      numberText(*after),
                  {*after > *before ? "expect brightness <= " + numberText(*before + most)
                                    : "expect brightness >= " + numberText(*before - most)});
}

} // namespace sim::explore
