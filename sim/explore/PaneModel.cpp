/*
 * Models the Settings app: which pane is open, what its rows were drawn with, and the sheet over
 * it. Opening, setting, tapping and answering change that state and leave their effects on the
 * line as file writes, posted notifications and opened URLs. predict then turns the state into
 * expectations about the state after the line, and learn adopts from that same state what could
 * not be known, so it has to follow predict. Expectations are held back by given_ for everything,
 * by sheetKnown_ for the sheet, and by drawnKnown_ and drawnUnknown_ for row values.
 */
#include <explore/PaneModel.h>

#include <explore/StoredValue.h>
#include <protocol/DeviceState.h>

#include <defaults/PropertyListJSON.h>
#include <script/NumberWord.h>
#include <script/YesNo.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <sstream>

namespace sim::explore {
namespace {

using json = nlohmann::json;

// Compared with the profile's CoreFoundation number; the default 1280.30 lies below it, so a
// default profile is expected to show the heart on an open pane.
constexpr double kIOS11 = 1443.0;
const std::string kPaneLabel = "Halvio Pro";
const std::string kPreferenceChanged = "com.tovalde.halviopro.preferencechanged";
const std::string kTweetbotProfile = "tweetbot:///user_profile/tovalde";
const std::string kTwitterProfile = "twitter://user?screen_name=tovalde";

enum class Kind { boolean, real, integer, none };

// A percent sign not followed by two hex digits is copied as it stands: "Halvio%20Pro" becomes
// "Halvio Pro", while "50%" stays "50%". Testing both digits first also keeps std::stoi from
// throwing.
std::string percentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    return decoded;
}

// Whether Settings reaches the pane at the address: "prefs:root=Halvio%20Pro", or, with
// PreferenceOrganizer2's library installed, "prefs:root=GROUP&path=Halvio%20Pro" where GROUP is
// its "TweaksName" ("Tweaks" when it names none); any other address is Settings' root. Nothing
// where the group is a value the model cannot read.
std::optional<bool> reachesPane(const std::string& url, const ModelLine::Organizer& organizer) {
    if (url.rfind("prefs:", 0) != 0)
        return false;
    // Fields are split before they are decoded, so an encoded & or = inside a value does not break
    // it up. "prefs:root=Tweaks&path=Halvio%20Pro" gives root "Tweaks" and path "Halvio Pro".
    std::map<std::string, std::string> parts;
    std::istringstream fields(url.substr(6));
    for (std::string field; std::getline(fields, field, '&');)
        if (auto equals = field.find('='); equals != std::string::npos)
            parts[field.substr(0, equals)] = percentDecoded(field.substr(equals + 1));
    if (!parts.contains("path"))
        return parts["root"] == kPaneLabel;
    // Without the library an address with a path is certain to miss the pane, so this is settled
    // before asking whether the organizer's settings are known.
    if (!organizer.library)
        return false;
    const auto& name = StoredValue::in(organizer.settings, "TweaksName");
    if (!organizer.known || !(name.is_null() || name.is_string()))
        return std::nullopt;
    const std::string group =
        name.is_string() && !name.get<std::string>().empty() ? name.get<std::string>() : "Tweaks";
    return parts["root"] == group && parts["path"] == kPaneLabel;
}

Kind kindOf(const std::string& key) {
    if (key.rfind("HVDisable-", 0) == 0)
        return Kind::boolean;
    for (const char* boolean : {"enabled", "autoDismiss", "landscape", "lumaStep", "forceMode"})
        if (key == boolean)
            return Kind::boolean;
    for (const char* real : {"dismissTime", "setAlpha", "Increment"})
        if (key == real)
            return Kind::real;
    return key == "alertStyle" ? Kind::integer : Kind::none;
}

// The default the store gives the key, which a row shows while the key is absent.
json defaultOf(const std::string& key) {
    static const json defaults = {{"enabled", true},   {"autoDismiss", true}, {"dismissTime", 5.0},
                                  {"alertStyle", 0},   {"setAlpha", 0.1},     {"landscape", true},
                                  {"lumaStep", false}, {"Increment", 0.05},   {"forceMode", false}};
    // Keys outside the table, such as the HVDisable- ones, default to false. contains has to come
    // first, since operator[] on a const json requires the key to exist.
    return defaults.contains(key) ? defaults[key] : json(false);
}

const char* cellOf(Kind kind) {
    switch (kind) {
    case Kind::boolean:
        return "switch";
    case Kind::real:
        return "slider";
    case Kind::integer:
        return "choice";
    case Kind::none:
        break;
    }
    return "";
}

// An absent field reads as null, which equals no string, so a row may lack any of the three.
bool names(const json& row, const std::string& name) {
    for (const char* field : {"key", "id", "label"})
        if (row.value(field, json()) == name)
            return true;
    return false;
}

// The row a name picks, as Settings finds it: top-level rows first, each with those under it.
const json* rowNamed(const json& rows, const std::string& name) {
    if (!rows.is_array())
        return nullptr;
    // The result points into the given rows and is valid only while they live. One level of
    // nesting is searched, and a child of an earlier row wins over a later top-level row of the
    // same name.
    for (const auto& row : rows) {
        if (names(row, name))
            return &row;
        if (auto children = row.find("rows"); children != row.end() && children->is_array())
            for (const auto& child : *children)
                if (names(child, name))
                    return &child;
    }
    return nullptr;
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// What a choice of the notice's row stores, by the meaning the store gives its values.
std::optional<json> noticeChoice(const std::string& title) {
    const std::string named = lower(title);
    if (named == "none")
        return json(0);
    if (named == "banner")
        return json(1);
    if (named == "alert")
        return json(2);
    return std::nullopt;
}

// An empty result means that the stored value is unknown, not that nothing is stored: set still
// counts the write and posts the notification.
std::optional<json> valueFor(const json& row, const std::string& word) {
    const std::string cell = row.value("cell", "");
    if (cell == "switch") {
        auto on = parseYesNo(word);
        return on ? std::optional<json>(*on) : std::nullopt;
    }
    if (cell == "slider") {
        // Clamping needs both bounds, so a slider lacking a numeric min or max gives an unknown
        // value. With min 0 and max 1, the number 1.5 is clamped to 1.
        auto number = parseNumberWord(word);
        if (!number || !row.value("min", json()).is_number() ||
            !row.value("max", json()).is_number())
            return std::nullopt;
        return stateNumber(std::clamp(*number, row["min"].get<double>(), row["max"].get<double>()));
    }
    if (cell == "choice" && row.value("key", "") == "alertStyle")
        return noticeChoice(word);
    return std::nullopt;
}

} // namespace

// Begins a new Settings process: what was drawn, counted or stacked in the previous one is
// dropped, and made_ goes back to its initial value.
void PaneModel::start() {
    *this = PaneModel();
    running_ = true;
    sheet_ = nullptr;
}

// line.organizer must be set, since it is dereferenced whatever the address is. If a sheet is
// already up, what becomes of it is left unknown until learn reads it.
void PaneModel::open(const std::string& url, ModelLine& line) {
    if (!sheet_.is_null())
        sheetKnown_ = false;
    const auto reached = reachesPane(url, *line.organizer);
    // kUnknownURL lacks the "prefs:" prefix, so reachesPane answers false for it rather than
    // nothing; without its own test here it would pass for a certain move to the root.
    if (url == ModelLine::kUnknownURL || !reached) {
        // Where Settings went is not known from here on: nothing of the pane is predicted.
        given_ = false;
        return;
    }
    url_ = url;
    if (!*reached) {
        open_ = false;
        return;
    }
    // A pane that is already open is kept as it is: its drawn values, made_ and reloads_ do not
    // change.
    if (open_)
        return;
    // made_ survives a trip to the root while reloads_ starts again at 0, so opening, leaving and
    // reopening the pane adds 2 to made_.
    open_ = true;
    ++made_;
    reloads_ = 0;
    draw(line);
}

// Takes a copy of the file because rows keep showing what they were drawn with: a write made
// elsewhere reaches them only at the next draw.
void PaneModel::draw(const ModelLine& line) {
    drawn_ = line.file;
    drawnKnown_ = line.fileKnown;
    drawnUnknown_.clear();
}

void PaneModel::set(const std::string& name, const std::string& word, ModelLine& line) {
    const json& rows =
        StoredValue::in(StoredValue::in(line.before, DeviceState::kSettings), "rows");
    const json* row = rowNamed(rows, name);
    // A name that picks no row, or a row without a key, writes nothing and posts nothing.
    if (!row || !row->contains("key"))
        return;
    const std::string key = (*row)["key"];
    auto value = valueFor(*row, word);
    line.write(key, value);
    // The changed row shows its new value without a redraw, so the drawn copy follows the write.
    // When the value is unknown only this key is held back, and the other rows can still be
    // predicted.
    if (value) {
        if (!drawn_.is_object())
            drawn_ = json::object();
        drawn_[key] = *value;
        std::erase(drawnUnknown_, key);
    } else {
        drawnUnknown_.push_back(key);
    }
    line.posts.push_back(kPreferenceChanged);
}

void PaneModel::present(json sheet) {
    // Over a sheet already presented, what shows and what an answer takes is Settings' own,
    // until no sheet is left.
    stacked_ = stacked_ || !sheet_.is_null();
    sheetKnown_ = sheetKnown_ && !stacked_;
    sheet_ = std::move(sheet);
}

void PaneModel::tap(const std::string& name, ModelLine& line) {
    if (name == "heart") {
        // The prepared post, where a Twitter account is set up.
        if (line.profile.twitter)
            present({{"kind", "compose"},
                     {"service", "com.apple.social.twitter"},
                     {"text", "I'm using Halvio Pro 2 by @tovalde and I'm loving it!"}});
        return;
    }
    const json& rows =
        StoredValue::in(StoredValue::in(line.before, DeviceState::kSettings), "rows");
    const json* row = rowNamed(rows, name);
    // Any button row leads to follow, whatever its key or label; tapping a row of another kind has
    // no effect in the model.
    if (row && row->value("cell", "") == "button")
        follow(line);
}

void PaneModel::follow(ModelLine& line) {
    const auto& schemes = line.profile.schemes;
    auto can = [&](const char* scheme) {
        return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
    };
    // A pad opens an address at once, preferring Tweetbot to Twitter; otherwise a sheet is
    // presented and the address waits for answerSheet.
    if (line.profile.pad) {
        line.opened.push_back(can("tweetbot")  ? kTweetbotProfile
                              : can("twitter") ? kTwitterProfile
                                               : std::string());
        return;
    }
    json buttons = json::array();
    if (can("tweetbot"))
        buttons.push_back("Open in Tweetbot");
    if (can("twitter"))
        buttons.push_back("Open in Twitter");
    // These two are offered whatever the schemes, and Cancel must stay last because cancelIndex is
    // the size less one: with only "tweetbot" there are 3 buttons and the index is 2.
    buttons.push_back("Open in Safari");
    buttons.push_back("Cancel");
    present({{"kind", "actionSheet"},
             {"title", "Follow @tovalde"},
             {"buttons", buttons},
             {"cancelIndex", buttons.size() - 1},
             {"inWindow", true}});
}

void PaneModel::holdHeart(ModelLine& line) {
    if (!line.profile.pad)
        present({{"kind", "activity"},
                 {"items", json::array({"Check out Halvio Pro 2 by tovalde", json::object()})}});
}

// No choice counts as Cancel, which opens nothing. When the sheet is unknown its answer may have
// opened an address, so the prediction about what was appended to the opened URLs is given up.
void PaneModel::answerSheet(const std::optional<std::string>& choice, ModelLine& line) {
    if (sheetKnown_ && sheet_.value("kind", "") == "actionSheet") {
        const std::string title = choice.value_or("Cancel");
        if (title == "Open in Tweetbot")
            line.opened.push_back(kTweetbotProfile);
        else if (title == "Open in Twitter")
            line.opened.push_back(kTwitterProfile);
        else if (title == "Open in Safari")
            line.opened.push_back(std::string());
    } else if (!sheetKnown_) {
        line.prediction.forgetAppended("/openedURLs");
    }
    sheet_ = nullptr;
    // After a stack, one answer may leave another sheet showing, so the sheet stays unknown until
    // learn finds none.
    sheetKnown_ = !stacked_;
}

void PaneModel::deliver(const std::string& name, ModelLine& line) {
    if (name != "com.tovalde.halviopro-switchOn" && name != "com.tovalde.halviopro-switchOff")
        return;
    // Each pane made in the process added its observers, which stay: each redraws the open one.
    if (open_) {
        // With made_ at 2, a single notification adds 2 to reloads_; one draw is enough, as each
        // redraw would read the same file.
        reloads_ += made_;
        draw(line);
    }
}

// pointer is the row's path in the state after the line, such as "/settings/rows/0/rows/1" for the
// second child of the first row.
void PaneModel::predictRow(const json& row, const std::string& pointer, ModelLine& line) const {
    auto& prediction = line.prediction;
    if (row.contains("key") && row["key"].is_string()) {
        const std::string key = row["key"];
        const Kind kind = kindOf(key);
        if (kind == Kind::none) {
            // The key is compared with a phrase instead of a real key, so a row bound to an
            // unrecognised key comes out as a difference that explains itself.
            prediction.expect(pointer + "/key", "a key of the settings store");
        } else {
            prediction.expect(pointer + "/cell", cellOf(kind));
            const bool unknown =
                std::find(drawnUnknown_.begin(), drawnUnknown_.end(), key) != drawnUnknown_.end();
            // A key absent from the drawn copy is expected to show its default: with no settings
            // file, dismissTime should show 5.0.
            if (drawnKnown_ && !unknown)
                prediction.expect(pointer + "/value", drawn_.is_object() && drawn_.contains(key)
                                                          ? drawn_[key]
                                                          : defaultOf(key));
        }
    }
    if (row.value("id", "") == "Notification Mode" && line.atLeast(kIOS11))
        prediction.expect(pointer + "/choices", json::array());
    const json& children = StoredValue::in(row, "rows");
    for (std::size_t i = 0; children.is_array() && i < children.size(); ++i)
        predictRow(children[i], pointer + "/rows/" + std::to_string(i), line);
}

void PaneModel::predict(ModelLine& line, const json& after) const {
    if (!given_)
        return;
    auto& prediction = line.prediction;
    prediction.expect("/settings/open", open_);
    prediction.expect("/settings/place", open_ ? kPaneLabel : "root");
    prediction.expect("/settings/url", url_);
    prediction.expect("/settings/reloads", open_ ? reloads_ : 0);
    // From kIOS11 on, or with the pane closed, no heart is expected; otherwise only its frame is
    // checked.
    if (!open_ || line.atLeast(kIOS11))
        prediction.expect("/settings/heart", nullptr);
    else
        prediction.expect("/settings/heart/frame", json::array({41, 40}));
    if (open_) {
        // Which rows exist, and in what order, is taken from the state after the line; only the
        // contents of each are predicted.
        const json& rows = StoredValue::in(StoredValue::in(after, DeviceState::kSettings), "rows");
        for (std::size_t i = 0; rows.is_array() && i < rows.size(); ++i)
            predictRow(rows[i], "/settings/rows/" + std::to_string(i), line);
    }
    if (sheetKnown_)
        prediction.expect("/sheet", sheet_);
}

void PaneModel::learn(const json& after) {
    if (!sheetKnown_) {
        sheet_ = after.value(DeviceState::kSheet, json());
        // A stack ends only when no sheet is left. While one still shows it is recorded in sheet_,
        // but sheetKnown_ stays false and predict says nothing about it.
        stacked_ = stacked_ && !sheet_.is_null();
        sheetKnown_ = !stacked_;
    }
    if (!drawnKnown_ || !drawnUnknown_.empty()) {
        if (!drawn_.is_object())
            drawn_ = json::object();
        // If the whole drawing was unknown, every row with a key and a value is taken; otherwise
        // only the keys in drawnUnknown_ are, so the model's own values for the other rows are not
        // replaced by the device's. The recursion ends at rows without children, which read as an
        // empty array.
        std::function<void(const json&)> take = [&](const json& rows) {
            for (const auto& row : rows) {
                if (row.contains("key") && row.contains("value") &&
                    (!drawnKnown_ ||
                     std::find(drawnUnknown_.begin(), drawnUnknown_.end(),
                               row["key"].get<std::string>()) != drawnUnknown_.end()))
                    drawn_[row["key"].get<std::string>()] = row["value"];
                take(row.value("rows", json::array()));
            }
        };
        take(after.value(DeviceState::kSettings, json::object()).value("rows", json::array()));
        drawnKnown_ = true;
        drawnUnknown_.clear();
    }
}

} // namespace sim::explore
