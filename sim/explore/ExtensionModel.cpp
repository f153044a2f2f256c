/*
 * Predicts what the device's state should be after a script line and returns a violation when the
 * real state differs. step drives this: it follows writes to PreferenceOrganizer2's files, has
 * carryOut pass the line to the Settings and SpringBoard models, lets settle deliver the
 * notifications and addresses that came of it, then compares. A ModelLine carries one line's
 * effects between these stages, while the profile, the two models and the organizer's files last
 * from line to line. Lines must come in script order, because both models learn from the device's
 * answer after the comparison. The first line that can't be carried out fills stopped_, and step
 * predicts nothing from then on.
 */
#include <explore/ExtensionModel.h>

#include <defaults/DefaultsValue.h>
#include <defaults/PropertyListJSON.h>
#include <explore/StoredValue.h>
#include <protocol/DeviceState.h>
#include <script/NumberWord.h>
#include <script/YesNo.h>
#include <support/JSONText.h>
#include <support/Text.h>

#include <Device/DeviceProfile.h>

#include <algorithm>

namespace sim::explore {
namespace {

using json = nlohmann::json;

// A missing word reads as empty, so callers can test any position without checking the line's
// length first.
std::string word(const std::vector<std::string>& words, std::size_t index) {
    return index < words.size() ? words[index] : "";
}

// A missing or unreadable number counts as 0: a bare "wait" waits until now, and "touch down"
// without coordinates lands at 0, 0.
double numberAt(const std::vector<std::string>& words, std::size_t index) {
    auto number = parseNumberWord(word(words, index));
    return number ? *number : 0;
}

// Lines that only the person or another program makes: they change the files behind the
// extension's back or the device itself, and the extension does nothing at them.
bool outside(const std::string& name) {
    // A line named here still goes through settle and the comparison in step, so what the model
    // predicts must hold after it too.
    for (const char* command : {"defaults", "plist", "file", "lock", "unlock", "orient", "say",
                                "state", "expect", "trace", "log", "help"})
        if (name == command)
            return true;
    return false;
}

constexpr const char* kOrganizerSettings =
    "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";
constexpr const char* kOrganizerDomain = "net.prelorn.preferenceorganizer2";
constexpr const char* kOrganizerLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";

} // namespace

// PreferenceOrganizer2's files as the lines that write them leave them: a value set or deleted
// in its settings (as a list or a domain), a file put or removed.
void ExtensionModel::followOrganizer(const std::vector<std::string>& words) {
    const std::string name = word(words, 0), verb = word(words, 1), target = word(words, 2);
    // The path counts on whichever line names it, but the bare domain only on a defaults line,
    // since to the others it is no file.
    const bool settings =
        target == kOrganizerSettings || ((name == "defaults") && target == kOrganizerDomain);
    // Just the library's presence is kept, not its contents: "file remove" clears it, and any
    // other followed line that targets it leaves it present.
    if (target == kOrganizerLibrary) {
        organizer_.library = !(name == "file" && verb == "remove");
        return;
    }
    if (!settings)
        return;
    // Null stands for no settings file, an object for its keys and values.
    auto& file = organizer_.settings;
    if ((name == "plist" && verb == "set") || (name == "defaults" && verb == "write")) {
        // The value starts at the fifth word, after command, verb, target and key. The min keeps
        // the start from passing the end when the line has fewer than four words.
        auto value = parseDefaultsValue(
            {words.begin() + std::min<std::size_t>(4, words.size()), words.end()});
        // A value that can't be parsed, or that merges into the one already there instead of
        // replacing it, gives a result not worked out here, so the settings are marked unknown.
        if (!value || value->merge != DefaultsValue::Merge::Replace) {
            organizer_.known = false;
            return;
        }
        // Indexing by key throws on JSON that is neither null nor an object, so anything else is
        // replaced by an empty object first.
        if (!file.is_object())
            file = json::object();
        file[word(words, 3)] = propertyListToJSON(*value->value);
    } else if (verb == "delete" && words.size() > 3) {
        // Erasing by key throws on JSON that is not an object; on an object, a key that isn't
        // there is no error.
        if (file.is_object())
            file.erase(word(words, 3));
    } else if (verb == "delete" || verb == "remove") {
        // A delete that reaches this branch names no key, so the whole file goes, as it does with
        // remove.
        file = nullptr;
    } else {
        organizer_.known = false;
    }
}

// The device line's keys the model knows; any other makes it stop, saying which.
bool ExtensionModel::device(const std::vector<std::string>& words) {
    // The settings are applied from left to right, so a key given twice keeps its last value.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto& setting = words[i];
        const auto equals = setting.find('=');
        const std::string key = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
        if (key == "ios") {
            auto cf = platform::DeviceProfile::versionForRelease(value);
            // Returning false with stopped_ still empty makes step write its general reason; the
            // unknown key further down gives its own.
            if (!cf)
                return false;
            profile_.release = value;
            profile_.cf = *cf;
        } else if (key == "idiom") {
            profile_.pad = value == "pad";
        } else if (key == "screen") {
            const auto x = value.find('x');
            auto width = parseNumberWord(value.substr(0, x));
            // Without an x the height is made an error, so the line is refused: "320x568" gives
            // 320 and 568, while "320" alone returns false.
            auto height = x == std::string::npos ? platform::ErrorOr<double>(platform::Error{""})
                                                 : parseNumberWord(value.substr(x + 1));
            if (!width || !height)
                return false;
            profile_.width = *width;
            profile_.height = *height;
        } else if (key == "schemes") {
            profile_.schemes = itemsAt(value, ',');
        } else if (key == "twitter") {
            // A value that can't be read as yes or no counts as yes, here and for banner5.
            profile_.twitter = parseYesNo(value).value_or(true);
        } else if (key == "banner5") {
            profile_.banner5 = parseYesNo(value).value_or(true);
        } else if (key != "brightness" && key != "apps" && key != "scale" && key != "orientation" &&
                   key != "locked") {
            // The keys excepted by the test above are accepted without touching the profile, so
            // the session can go on.
            stopped_ = "the device line's " + key + "= is not in the model";
            return false;
        }
    }
    // This comes after the loop because ios= may stand after banner5=: whatever the order, a
    // release below this version ends with banner5 off, even when the line asked for it. A bare
    // "device" line leaves the profile alone.
    if (words.size() > 1 && profile_.cf < 1142.16)
        profile_.banner5 = false;
    return true;
}

// Returns false when the line is not in the model, which ends prediction for the session. Lines
// that work whether or not SpringBoard runs are handled first; the rest come after the running
// check. Effects are gathered in the ModelLine, for settle and step to turn into expectations.
bool ExtensionModel::carryOut(const std::vector<std::string>& words, ModelLine& line,
                              bool& started) {
    const std::string name = word(words, 0), verb = word(words, 1);
    if (name == "device")
        return device(words);
    // A boot starts both models afresh, a respring SpringBoard alone, so Settings keeps its state.
    // The started flag tells step that SpringBoard's arrays begin anew.
    if (name == "boot" || name == "respring") {
        if (name == "boot")
            settings_.start();
        springBoard_.start(line);
        started = true;
        return true;
    }
    if (name == "crash") {
        springBoard_.stop();
        return true;
    }
    if (outside(name))
        return true;
    // The post is just queued here; settle delivers it, along with those the models add.
    if (name == "notify" && verb == "post") {
        line.posts.push_back(word(words, 2));
        return true;
    }
    if (name == "wait") {
        springBoard_.waitUntil(line.now + numberAt(words, 1), line);
        return true;
    }
    // The level is narrowed to a float, so 0.3 is later expected as about 0.3000000119, not 0.3.
    if (name == "brightness") {
        line.level = static_cast<float>(numberAt(words, 1));
        return true;
    }
    if (name == "settings" && verb == "open") {
        settings_.open(word(words, 2), line);
        return true;
    }
    if (name == "settings" && verb == "set") {
        settings_.set(word(words, 2), word(words, 3), line);
        return true;
    }
    if (name == "settings" && verb == "tap") {
        settings_.tap(word(words, 2), line);
        return true;
    }
    // These lines change nothing in the model, but must return true or the session would stop
    // being predicted.
    if ((name == "settings" && verb == "rows") || (name == "activator" && verb == "list"))
        return true;
    if (name == "settings" && verb == "hold") {
        settings_.holdHeart(line);
        return true;
    }
    // Only "choose" passes on a choice; with any other verb the sheet is answered with none.
    if (name == "sheet") {
        settings_.answerSheet(
            verb == "choose" ? std::optional<std::string>(word(words, 2)) : std::nullopt, line);
        return true;
    }
    // The lines below act on SpringBoard alone, so while it is stopped, after a crash for
    // instance, they have no effect.
    if (!springBoard_.running())
        return true;
    // The order of the branches matters: a touch that is neither down nor move ends the touch,
    // with "cancel" told apart from a plain lift. For front, "none" means no app, "noid" an app
    // with an empty identifier, and any other word is the identifier itself.
    if (name == "activator" && verb == "send")
        springBoard_.activator(word(words, 2), line);
    else if (name == "touch" && verb == "down")
        springBoard_.touchDown(numberAt(words, 2), numberAt(words, 3), line);
    else if (name == "touch" && verb == "move")
        springBoard_.touchMove(numberAt(words, 2), numberAt(words, 3), line);
    else if (name == "touch")
        springBoard_.touchUp(verb == "cancel", line);
    else if (name == "front")
        springBoard_.front(verb == "none" ? std::nullopt
                                          : std::optional<std::string>(verb == "noid" ? "" : verb),
                           line);
    else if (name == "switch" && verb == "set" && word(words, 2) != "indeterminate")
        springBoard_.switchSet(word(words, 2) == "on", line);
    else if (name == "switch" && verb == "alternate")
        springBoard_.switchAlternate(line);
    else if (name != "switch")
        return false;
    // A switch line that matched no branch, such as "switch set indeterminate", also ends here and
    // counts as changing nothing.
    return true;
}

// What the line set off: its Darwin notifications delivered to every process (Settings before
// SpringBoard, as the device delivers them), then the addresses opened, "prefs:" ones bringing
// Settings to their place.
void ExtensionModel::settle(ModelLine& line) {
    // The queue is read until empty rather than walked once, so a post added during a delivery is
    // delivered on the same line. The name is copied before the pop, which destroys the queue's
    // own string.
    while (!line.posts.empty()) {
        const std::string name = line.posts.front();
        line.posts.pop_front();
        line.prediction.append("/darwinPosts", json(name));
        if (settings_.running())
            settings_.deliver(name, line);
        if (springBoard_.running())
            springBoard_.deliver(name, line);
    }
    for (const auto& url : line.opened) {
        // An address that is empty or unknown is still expected as an entry, but without a value
        // to hold it to.
        line.prediction.append("/openedURLs", url.empty() || url == ModelLine::kUnknownURL
                                                  ? std::nullopt
                                                  : std::optional<json>(url));
        if (url.rfind("prefs:", 0) == 0 && settings_.running())
            settings_.open(url, line);
    }
}

// The settings whose values are of a kind the extension reads as its implementer chooses: the
// model predicts nothing that rests on them while they hold such a value.
void ExtensionModel::noteUnreadable(const json& file) {
    if (!file.is_object())
        return;
    // Keys outside the three kinds below count as readable whatever they hold, so they never make
    // a note.
    for (const auto& [key, value] : file.items()) {
        const bool real = key == "dismissTime" || key == "setAlpha" || key == "Increment";
        const bool integer = key == "alertStyle";
        const bool boolean = key == "enabled" || key == "autoDismiss" || key == "landscape" ||
                             key == "lumaStep" || key == "forceMode" ||
                             key.rfind("HVDisable-", 0) == 0;
        const bool read = real      ? StoredValue::real(value).has_value()
                          : integer ? StoredValue::integer(value).has_value()
                          : boolean ? StoredValue::truth(value).has_value()
                                    : true;
        // The note includes the value, so one key with two different unreadable values gives two
        // notes, while the same pair seen after many lines gives one. Notes stay after the value
        // is corrected, since earlier lines were affected.
        const std::string note = key + " (" + jsonText(value) + ")";
        if (!read && std::find(unreadable_.begin(), unreadable_.end(), note) == unreadable_.end())
            unreadable_.push_back(note);
    }
}

// Tells what the session's result does not cover: a note for each unreadable setting met, then the
// reason the model stopped, if it did.
std::vector<std::string> ExtensionModel::unpredicted() const {
    std::vector<std::string> notes;
    for (const auto& setting : unreadable_)
        notes.push_back("what rests on " + setting + ", a value whose reading the system leaves " +
                        "to its implementer");
    if (!stopped_.empty())
        notes.push_back("the rest of the session: " + stopped_);
    return notes;
}

// Takes the line, the device's answer to it and the state on either side, and returns a violation
// if the state after is not the predicted one. Nothing is returned for a line that can't be
// predicted, so no violation does not by itself mean that the line was checked.
std::optional<Violation> ExtensionModel::step(const std::vector<std::string>& words,
                                              const json& answer, const json& before,
                                              const json& after) {
    if (!stopped_.empty() || words.empty())
        return std::nullopt;
    // Done before the line is carried out, so that the models already see the organizer's files as
    // this line leaves them.
    if (words[0] == "plist" || words[0] == "defaults" || words[0] == "file")
        followOrganizer(words);
    Prediction prediction(before);
    // The arrays that only grow gain nothing a line does not add.
    for (const char* grows :
         {"/levels", "/events", "/banners", "/signals", "/darwinPosts", "/openedURLs"})
        prediction.expectAppended(grows);
    // The line works on the prediction made above, and points to the organizer's files rather than
    // owning them.
    ModelLine line(profile_, before, answer, prediction);
    line.organizer = &organizer_;
    bool started = false;
    if (!carryOut(words, line, started)) {
        if (stopped_.empty())
            stopped_ = "the line " + words[0] + " is not in the model";
        return std::nullopt;
    }
    settle(line);
    // What a person or another program writes is the file from here on.
    const std::string name = words[0];
    // The file is taken from the device after such a line, not predicted, and the models'
    // predictions below work from it. After other lines it is expected to match the model's,
    // provided that is still known. A missing key reads as null, meaning no file.
    if (name == "device" || name == "file" || name == "defaults" || name == "plist")
        line.file = after.value(DeviceState::kSettingsFile, json());
    else if (line.fileKnown)
        prediction.expect("/settingsFile", line.file);
    if (springBoard_.running()) {
        springBoard_.predict(line);
        // A new SpringBoard's arrays start empty, as start says.
        if (started)
            for (const char* grows : {"/levels", "/events", "/banners", "/signals"})
                prediction.forgetAppended(grows);
        // This must come before the levels are appended below, or it would drop them as well.
        if (!line.levelsKnown)
            prediction.forgetAppended("/levels");
        for (float level : line.levelsSet)
            prediction.append("/levels", json(static_cast<double>(level)));
        // No brightness is expected here on the line that starts SpringBoard, nor while
        // SpringBoard is stopped.
        if (line.level && !started)
            prediction.expect("/brightness", static_cast<double>(*line.level));
    }
    if (settings_.running())
        settings_.predict(line, after);
    // Reads the device's own file, so values are noted whichever line or program wrote them.
    noteUnreadable(after.value(DeviceState::kSettingsFile, json()));
    auto mismatch = prediction.compare(after);
    // Learning waits until the comparison is done, so the device's answer can't hide a difference
    // on this line. It also happens when there is a mismatch, before the return.
    springBoard_.learn(after, line);
    settings_.learn(after);
    if (!mismatch)
        return std::nullopt;
    // Any difference from the model is the same break when shrinking: one slip shows in
    // several places (a timer that fires early closes the overlay, and corrects the level), and
    // a shorter session may show it in another.
    return Violation{"model",
                     "",
                     "the model expects " + mismatch->field + " to be " +
                         jsonText(mismatch->expected) + " after this line; the device has " +
                         jsonText(mismatch->actual),
                     {mismatch->expect}};
}

} // namespace sim::explore
