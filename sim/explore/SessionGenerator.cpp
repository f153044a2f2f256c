/*
 * Makes random sessions of script lines. The set-up comes first, describing the device, putting
 * the tweaks in place and booting it; after that one action at a time is chosen by weight from
 * what the model and the current state allow. All choices draw on one source started by the seed,
 * so a draw added, dropped or moved changes the lines that come after it. The last chosen line is
 * remembered, because a write to the settings makes a notification more likely next.
 */
#include <explore/SessionGenerator.h>

#include <explore/Promises.h>
#include <protocol/DeviceState.h>
#include <script/NumberWord.h>

#include <script/ScriptLine.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <utility>

namespace sim::explore {
namespace {

// Shared by the front lines and the HVDisable- keys, so that a setting for one application often
// meets that application in front.
const std::vector<std::string> kApplications = {"com.apple.mobilesafari", "com.example.game",
                                                "com.example.reader", "none", "noid"};
// The lists decide both which keys are written and with what type: these get -bool, while those of
// kNumberKeys get -int or -float. A new setting must be put in one of them to be tried.
const std::vector<std::string> kBooleanKeys = {"lumaStep", "forceMode", "autoDismiss", "enabled",
                                               "landscape"};
const std::vector<std::string> kNumberKeys = {"Increment", "setAlpha", "dismissTime", "alertStyle"};
// Text for values of the wrong type: some of it could be read as a boolean or a number, some goes
// beyond ASCII or holds quotes, which is why it is passed through quoteScriptWord.
const std::vector<std::string> kWords = {"yes", "no", "abc", "0.5", "", "héllo wörld", "\"q\""};
// Written with -float. 1e30 is finite, yet far outside any level.
const std::vector<std::string> kWildNumbers = {"inf", "-inf", "nan", "1e30", "-1e30"};

std::string number(double value) {
    return sim::numberText(value, NumberForm::significant(6));
}

// The state's number at the key, or the fallback.
double numberIn(const nlohmann::json& object, std::size_t index, double fallback) {
    // Any shape but an array with a number at the index gives the fallback, so a null frame can be
    // passed in.
    return object.is_array() && index < object.size() && object[index].is_number()
               ? object[index].get<double>()
               : fallback;
}

bool running(const nlohmann::json& state, const char* process) {
    return state.value(DeviceState::kProcesses, nlohmann::json::object()).value(process, "") ==
           "running";
}

bool listening(const nlohmann::json& state, const std::string& name) {
    for (const auto& listener : state.value(DeviceState::kListeners, nlohmann::json::array()))
        if (listener == name)
            return true;
    return false;
}

// Only the choice that is drawn has its function called, so the others spend no random draws.
struct Choice {
    double weight;
    std::function<std::string()> make;
};

std::string choose(ExploreRandom& random, const std::vector<Choice>& choices) {
    double total = 0;
    for (const auto& choice : choices)
        total += choice.weight;
    // The draw is a place on a line as long as all weights together. With weights 6, 1 and 1, a
    // draw of 0.8 gives 6.4: that is past the 6, leaves 0.4, and so falls in the second.
    double at = static_cast<double>(random.below(1000000)) / 1000000 * total;
    for (const auto& choice : choices) {
        if (at < choice.weight)
            return choice.make();
        at -= choice.weight;
    }
    // Rounding in the subtractions can leave the draw just past the end, which then counts as the
    // last choice. The list must not be empty.
    return choices.back().make();
}

} // namespace

std::vector<std::string> Session::lines() const {
    std::vector<std::string> all = setup;
    all.insert(all.end(), actions.begin(), actions.end());
    return all;
}

SessionGenerator::SessionGenerator(const Settings& settings, std::uint64_t seed)
    : settings_(settings), random_(seed) {}

Session SessionGenerator::start() {
    Session session;
    const std::string idiom = random_.pick(settings_.idioms);
    std::string device = "device ios=" + random_.pick(settings_.releases) + " idiom=" + idiom;
    // The other screen is for pads alone, and other idioms spend no draw on it.
    if (idiom == "pad" && random_.chance(0.5))
        device += " screen=768x1024";
    if (random_.chance(0.3))
        device += " brightness=" + number(random_.between(0, 1));
    // Orientations run from 1 to 6. Promises::levelAfterMove has rows for 1 to 4, so 5 and 6 lead
    // to its case where a move does no more than correct the level.
    if (random_.chance(0.2))
        device += " orientation=" + std::to_string(1 + random_.below(6));
    // Installed applications, which the pane lists to be disabled one by one; the apps that can
    // be opened and the Twitter account, which the pane's links and post look at.
    if (random_.chance(0.4))
        device += " apps=com.example.game,com.example.reader";
    if (random_.chance(0.25))
        device += " schemes=" +
                  random_.pick(std::vector<std::string>{"twitter", "tweetbot", "twitter,tweetbot"});
    if (random_.chance(0.1))
        device += " twitter=no";
    session.setup.push_back(device);
    // Each tweak goes in with the property list of the same name beside it, x.dylib with x.plist.
    // Libraries are loaded as a process starts, so these lines must stand before the boot.
    for (const auto& tweak : settings_.tweaks) {
        const std::string folder = "/Library/MobileSubstrate/DynamicLibraries/";
        auto filter = std::filesystem::path(tweak).replace_extension(".plist");
        session.setup.push_back("file put " + folder + tweak.filename().string() + " " +
                                quoteScriptWord(tweak.string()));
        session.setup.push_back("file put " + folder + filter.filename().string() + " " +
                                quoteScriptWord(filter.string()));
    }
    session.setup.push_back("boot");
    // Between 20 and 99 actions.
    length_ = 20 + random_.below(80);
    return session;
}

std::string SessionGenerator::next(const SessionModel& model, const nlohmann::json& state) {
    auto& random = random_;
    // With SpringBoard down there is nothing to touch or send to. Six times in eight it is brought
    // back; otherwise a setting is written or time passes first, so that it may start on changed
    // settings.
    if (!running(state, "SpringBoard"))
        return choose(random, {{6, [] { return std::string("respring"); }},
                               {1, [this, &state] { return write(state); }},
                               {1, [&] { return "wait " + number(random.between(0, 2)); }}});
    const bool finger = model.finger().has_value();
    // A setting written behind the pane's back is often followed by the notification that has
    // the tweak take it in, as a program that writes the file would post it.
    const bool wrote = last_.rfind("defaults write", 0) == 0 || last_.rfind("plist set", 0) == 0;
    // Weights count only against each other. A finger that is down raises the touch from 14 to 40,
    // so that a stroke mostly gets several moves before other lines come between. The functions
    // hold locals by reference and must not outlive this call.
    std::vector<Choice> choices = {
        {14, [] { return "activator send " + std::string("com.tovalde.halviopro"); }},
        {finger ? 40.0 : 14.0, [&] { return touch(model, state); }},
        {8,
         [&] {
             // The chances are nested: 70 in 100 waits are short, 24 are middling and 6 long. The
             // short ones fall on both sides of the 0.15 and 0.3 seconds that matter to a long
             // press, the middling ones on both sides of the 5 seconds of the dismiss timer.
             double seconds = random.chance(0.7)   ? random.between(0.05, 0.6)
                              : random.chance(0.8) ? random.between(1, 6)
                                                   : random.between(6, 30);
             return "wait " + number(seconds);
         }},
        {5, [&] { return "front " + random.pick(kApplications); }},
        {3,
         [&] { return std::string(state.value(DeviceState::kLocked, false) ? "unlock" : "lock"); }},
        {5, [&] { return "orient " + std::to_string(1 + random.below(6)); }},
        {2, [&] { return "brightness " + number(random.between(-0.2, 1.2)); }},
        {3,
         [&] {
             return random.chance(0.4)
                        ? std::string("switch alternate")
                        : "switch set " +
                              random.pick(std::vector<std::string>{"on", "off", "indeterminate"});
         }},
        {6, [&] { return pane(state); }},
        {10, [&] { return write(state); }},
        {wrote ? 16.0 : 4.0,
         [&] {
             // The first name stands twice, which gives it half of the draws.
             return "notify post " +
                    random.pick(std::vector<std::string>{"com.tovalde.halviopro.preferencechanged",
                                                         "com.tovalde.halviopro.preferencechanged",
                                                         "com.tovalde.halviopro-switchOn",
                                                         "com.tovalde.halviopro-switchOff"});
         }},
        {2, [&] { return organizer(); }},
        {1.5, [] { return std::string("respring"); }},
        {1, [] { return std::string("crash springboard"); }},
    };
    // The step listeners are offered only while the state lists them. The name is captured by
    // value, since it is gone at the end of each turn, before the chosen function is called.
    for (const char* direction : {"up", "down"})
        if (std::string name = std::string("com.tovalde.brightnesslistener.") + direction;
            listening(state, name))
            choices.push_back({4, [name] { return "activator send " + name; }});
    // Looked at in the next call. A "plist set" that came from organizer counts as a write there
    // too.
    last_ = choose(random, choices);
    return last_;
}

std::string SessionGenerator::point(const nlohmann::json& state) {
    const auto& overlay = state.value(DeviceState::kOverlay, nlohmann::json());
    const auto frame = overlay.is_object() ? overlay.value("frame", nlohmann::json()) : nullptr;
    // Whole numbers from 1 to one less than the size, so a touch does not begin on the very edge.
    // Without an overlay in the state, 375 by 667 stands in for its frame.
    const double width = numberIn(frame, 2, 375), height = numberIn(frame, 3, 667);
    return number(std::round(random_.between(1, width - 1))) + " " +
           number(std::round(random_.between(1, height - 1)));
}

// A finger comes down, moves in steps of every shape (a tremble, a stroke along an axis or
// across, a jump), holds, and lifts.
std::string SessionGenerator::touch(const SessionModel& model, const nlohmann::json& state) {
    auto& random = random_;
    const auto& finger = model.finger();
    // Moves and lifts come only after the model has a finger, so a stroke begins with a touch
    // down.
    if (!finger)
        return "touch down " + point(state);
    double x = finger->x, y = finger->y;
    // Of twelve draws, two lift, one holds or cancels, one jumps anywhere in the frame, two
    // tremble, two go along x, two along y and two across. A single tremble is at most 3 each way,
    // about 4.2 in all, which stays under the 5 points that the long press allows.
    switch (random.below(12)) {
    case 0:
    case 1:
        return "touch up";
    case 2:
        // A hold of 0.1 to 0.5 seconds may end before or after the long press takes the touch.
        return random.chance(0.3) ? "touch cancel" : "wait " + number(random.between(0.1, 0.5));
    case 3:
        return "touch move " + point(state);
    case 4:
    case 5:
        x += random.between(-3, 3);
        y += random.between(-3, 3);
        break;
    case 6:
    case 7:
        x += random.between(-60, 60);
        break;
    case 8:
    case 9:
        y += random.between(-60, 60);
        break;
    default:
        x += random.between(-40, 40);
        y += random.between(-40, 40);
    }
    // The target is counted from where the finger is and is not kept inside the frame, so a stroke
    // may run off it and even below zero.
    return "touch move " + number(std::round(x)) + " " + number(std::round(y));
}

std::string SessionGenerator::typedValue(const std::string& key) {
    auto& random = random_;
    // The application keys are known by their prefix, as they are made up in write and stand in no
    // list.
    const bool boolean =
        key.rfind("HVDisable-", 0) == 0 ||
        std::find(kBooleanKeys.begin(), kBooleanKeys.end(), key) != kBooleanKeys.end();
    // Seven times in ten the value has the type and range its key calls for; otherwise the key is
    // ignored and anything may come.
    if (random.chance(0.7)) {
        if (boolean)
            return std::string("-bool ") + (random.chance(0.5) ? "true" : "false");
        // The draw gives 0 to 3, and one time in ten 2 is taken off, which reaches down to -2. The
        // cast comes before the subtraction so that the result can be negative.
        if (key == "alertStyle")
            return "-int " +
                   std::to_string(static_cast<int>(random.below(4)) - (random.chance(0.1) ? 2 : 0));
        if (key == "dismissTime")
            return "-float " + number(random.between(0.2, 8));
        // Increment and setAlpha are left here, the first going up to 0.4 and the second to 1.
        return "-float " + number(random.between(0.01, key == "Increment" ? 0.4 : 1));
    }
    switch (random.below(8)) {
    case 0:
        return "-string " + quoteScriptWord(random.pick(kWords));
    case 1:
        return "-int " + std::to_string(static_cast<long long>(random.below(7)) - 3);
    case 2:
        return "-float " + random.pick(kWildNumbers);
    case 3:
        return "-array " + quoteScriptWord(random.pick(kWords)) + " -int 1";
    case 4:
        return "-dict k -bool true";
    case 5:
        return "-date 2024-05-01T12:00:00Z";
    case 6:
        return "-data 89504e47";
    default:
        // No type is named here, so the word is sent bare and its type is left to the reader of
        // the line.
        return quoteScriptWord(random.pick(kWords));
    }
}

// PreferenceOrganizer2, which regroups the panes of Settings, as a user installs and sets it up:
// its library put in place or removed, its group's name and whether it shows the group.
std::string SessionGenerator::organizer() {
    auto& random = random_;
    const std::string settings =
        "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";
    const std::string library =
        "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";
    // The default takes two draws in six, so setting the group's name is the most frequent of
    // these lines.
    switch (random.below(6)) {
    case 0:
        return "plist set " + library + " installed -bool true";
    case 1:
        return "file remove " + (random.chance(0.5) ? library : settings);
    case 2:
        return "plist delete " + settings + " " +
               random.pick(std::vector<std::string>{"TweaksName", "ShowTweaks"});
    case 3:
        return "plist set " + settings + " ShowTweaks -bool " +
               (random.chance(0.6) ? "true" : "false");
    default:
        return "plist set " + settings + " TweaksName -string " +
               quoteScriptWord(
                   random.pick(std::vector<std::string>{"My Tweaks", "Tweaks", "Extras", ""}));
    }
}

// A setting written through the preferences system or behind its back, or removed.
std::string SessionGenerator::write(const nlohmann::json& state) {
    auto& random = random_;
    std::vector<std::string> keys = kBooleanKeys;
    keys.insert(keys.end(), kNumberKeys.begin(), kNumberKeys.end());
    // The application in front is the one a user lists most.
    const auto& front = state.value(DeviceState::kFront, nlohmann::json());
    // The prefix must be the one typedValue looks for, or the key would be given a number. With an
    // application in front, its name is taken at least six times in ten.
    keys.push_back("HVDisable-" +
                   (front.is_string() && !front.get<std::string>().empty() && random.chance(0.6)
                        ? front.get<std::string>()
                        : random.pick(kApplications)));
    // Ten keys stand here, five boolean, four numeric and one for an application, each as likely
    // as the others.
    const std::string key = random.pick(keys);
    const auto& file = state.value(DeviceState::kSettingsFile, nlohmann::json());
    // Of twenty draws, 0 deletes a key, 1 removes the file, 2 to 5 write into the file directly
    // and the other fourteen go through the preferences system. When there is no dictionary to
    // delete from, 0 and 1 fall through to the direct write.
    const int kind = static_cast<int>(random.below(20));
    if (kind == 0 && file.is_object() && !file.empty()) {
        auto it = file.begin();
        std::advance(it, static_cast<long>(random.below(file.size())));
        // Both forms are among those the keys promise reads, so the loss of this key is not taken
        // for a break. A new way to remove one has to be added there as well.
        return random.chance(0.5) ? std::string("defaults delete ") + Promises::kDomain + " " +
                                        quoteScriptWord(it.key())
                                  : std::string("plist delete ") + Promises::kSettingsPath + " " +
                                        quoteScriptWord(it.key());
    }
    if (kind == 1 && file.is_object())
        return std::string("file remove ") + Promises::kSettingsPath;
    if (kind < 6)
        return std::string("plist set ") + Promises::kSettingsPath + " " + key + " " +
               typedValue(key);
    return std::string("defaults write ") + Promises::kDomain + " " + key + " " + typedValue(key);
}

// The pane, as the user works it: opened, its rows set, its button tapped, its sheet answered.
std::string SessionGenerator::pane(const nlohmann::json& state) {
    auto& random = random_;
    const auto& settings = state.value(DeviceState::kSettings, nlohmann::json::object());
    const auto& sheet = state.value(DeviceState::kSheet, nlohmann::json());
    // A sheet lies over the pane, so it is answered before the rows are used: about half the time
    // by one of its buttons, otherwise by cancelling.
    if (sheet.is_object()) {
        const auto& buttons = sheet.value("buttons", nlohmann::json::array());
        if (buttons.is_array() && !buttons.empty() && buttons[0].is_string() && random.chance(0.5))
            return "sheet choose " +
                   quoteScriptWord(buttons[random.below(buttons.size())].get<std::string>());
        return "sheet cancel";
    }
    // Until the pane is open and past the root there are no rows to work, so the only line is the
    // one that opens it.
    if (!settings.is_object() || !settings.value("open", false) ||
        settings.value("place", "") == "root")
        return "settings open prefs:root=Halvio%20Pro";
    // The rows are copied, because value returns temporaries that are gone after the loop. One
    // without a text key cannot be named in "settings set" and is left out.
    std::vector<nlohmann::json> rows;
    auto keyed = [&rows](const nlohmann::json& row) {
        if (row.is_object() && row.contains("key") && row["key"].is_string())
            rows.push_back(row);
    };
    for (const auto& row : settings.value("rows", nlohmann::json::array())) {
        keyed(row);
        // A row may hold rows of its own; they are gathered one level down and no deeper.
        if (row.is_object())
            for (const auto& child : row.value("rows", nlohmann::json::array()))
                keyed(child);
    }
    // Offered only while the state shows a heart, and then one time in ten.
    if (settings.value("heart", nlohmann::json()).is_object() && random.chance(0.1))
        return random.chance(0.5) ? "settings tap heart" : "settings hold heart";
    // With no row to set, the button is the line that is left, and the pick below needs at least
    // one row.
    if (rows.empty() || random.chance(0.1))
        return "settings tap " + quoteScriptWord("Follow @tovalde");
    const auto& row = random.pick(rows);
    const std::string cell = row.value("cell", "");
    // On or off is the value for a cell of any other kind, and also for a choice whose list holds
    // no text.
    std::string value = random.chance(0.5) ? "on" : "off";
    // The range is the same for each slider, whatever its own ends are, so values beyond them are
    // tried too.
    if (cell == "slider")
        value = number(random.between(-0.5, 10));
    if (cell == "choice" && row.contains("choices") && row["choices"].is_array() &&
        !row["choices"].empty() && row["choices"][0].is_string())
        value = row["choices"][random.below(row["choices"].size())].get<std::string>();
    return "settings set " + quoteScriptWord(row["key"].get<std::string>()) + " " +
           quoteScriptWord(value);
}

} // namespace sim::explore
