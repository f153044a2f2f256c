/*
 * Describes a settings pane's rows as JSON, finds a row by name and turns typed text into a value
 * the row can take. paneRows describes each row through rowState, which calls itself for child
 * rows, while findPaneRow and paneRowNames go no deeper than a top row's direct children.
 * valueForRow chooses the conversion by cell type and gives back the value or an error with the
 * reason; it stores nothing itself.
 */
#include <host/PaneRows.h>

#include <defaults/PropertyListJSON.h>
#include <host/HostProtocol.h>
#include <script/NumberWord.h>
#include <script/Suggest.h>
#include <script/YesNo.h>

#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/NSURL.h>

#include <algorithm>
#include <sstream>

namespace sim {
namespace {

const char* cellName(PSCellType cell) {
    switch (cell) {
    case PSGroupCell:
        return "group";
    case PSSwitchCell:
        return "switch";
    case PSSliderCell:
        return "slider";
    case PSLinkListCell:
        return "choice";
    case PSButtonCell:
        return "button";
    case PSLinkCell:
        return "link";
    case PSStaticTextCell:
        return "text";
    }
    return "unknown";
}

nlohmann::json json(const id& value) {
    return value ? propertyListToJSON(*value) : nlohmann::json();
}

// A property that is missing or no array gives an empty list, so callers can loop without a null
// check.
std::vector<id> listProperty(const PSSpecifier& row, const char* key) {
    auto list = objc_cast<NSArray>(row.propertyForKey(key));
    return list ? list->objects() : std::vector<id>{};
}

// Titles and values are paired by index. With titles Low and High, values 0 and 1 and a current
// value of 1, shown is High. It stays null when no value matches, and the last title wins when
// values repeat. A title without a value is listed but can't be shown.
nlohmann::json choiceState(const PSSpecifier& row, const nlohmann::json& value) {
    auto titles = listProperty(row, "validTitles");
    auto values = listProperty(row, "validValues");
    nlohmann::json choices = nlohmann::json::array();
    nlohmann::json shown;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        choices.push_back(json(titles[i]));
        if (i < values.size() && json(values[i]) == value)
            shown = json(titles[i]);
    }
    return {{"choices", choices}, {"shown", shown}};
}

double numberProperty(const PSSpecifier& row, const char* key, double fallback) {
    auto value = row.propertyForKey(key);
    return value ? value->doubleValue() : fallback;
}

nlohmann::json rowState(PSListController& pane, PSSpecifier& row) {
    nlohmann::json state = {
        {"label", row.name()}, {"id", row.identifier()}, {"cell", cellName(row.cellType())}};
    auto key = row.stringProperty("key");
    if (!key.empty()) {
        state["key"] = key;
        // The value comes from the pane's cell for the row, and is null when there is no cell. A
        // row without a key gets no value at all, hence the null fallback for choices below.
        auto cell = pane.cachedCellForSpecifier(row);
        state["value"] = json(cell ? cell->value() : nullptr);
    }
    if (row.cellType() == PSLinkListCell)
        state.update(choiceState(row, state.value("value", nlohmann::json())));
    // The ends a slider holds its value to, as valueForRow does.
    if (row.cellType() == PSSliderCell) {
        state["min"] = numberProperty(row, "min", 0.0);
        state["max"] = numberProperty(row, "max", 1.0);
    }
    if (!row.childSpecifiers().empty()) {
        nlohmann::json children = nlohmann::json::array();
        for (const auto& child : row.childSpecifiers())
            children.push_back(rowState(pane, *child));
        state["rows"] = children;
    }
    return state;
}

bool matches(const PSSpecifier& row, const std::string& name) {
    return row.stringProperty("key") == name || row.identifier() == name || row.name() == name;
}

// The number the slider takes, held to its ends; a list whose ends are the wrong way round gives
// the slider no value to take.
LineResult<id> sliderValue(const PSSpecifier& row, double value) {
    const double min = numberProperty(row, "min", 0.0);
    const double max = numberProperty(row, "max", 1.0);
    // std::clamp is undefined when its lower end is above its upper one. Written as a negation,
    // the test also catches an end that is NaN. With the default ends 0 and 1, a value of 5
    // becomes 1.
    if (!(min <= max)) {
        std::ostringstream why;
        why << row.name() << " is a slider whose list gives min " << min << " above max " << max;
        return LineError::device(why.str());
    }
    return id(NSNumber::numberWithDouble(std::clamp(value, min, max)));
}

// Text matches a title exactly, or a value when read as JSON: 2 matches the number 2, but a string
// value needs its quotes. Pairs are tried in order and the first that matches either way wins.
// Text that is no JSON is discarded without throwing and can still match a title.
LineResult<id> choiceValue(const PSSpecifier& row, const std::string& text) {
    auto titles = listProperty(row, "validTitles");
    auto values = listProperty(row, "validValues");
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < titles.size() && i < values.size(); ++i) {
        auto title = objc_cast<NSString>(titles[i]);
        bool byTitle = title && title->isEqualToString(text);
        auto parsed = nlohmann::json::parse(text, nullptr, false);
        if (byTitle || (!parsed.is_discarded() && json(values[i]) == parsed))
            return values[i];
        if (title)
            shown.push_back(title->UTF8String());
    }
    // The choices are a closed set, and few: all of them are named.
    return LineError::device(row.name() + " offers no choice " + text +
                             (shown.empty() ? "" : "; the choices: " + listNames(shown)));
}

} // namespace

nlohmann::json paneRows(PSListController& pane) {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& entry : pane.specifiers()->objects())
        if (auto row = objc_cast<PSSpecifier>(entry))
            rows.push_back(rowState(pane, *row));
    return rows;
}

// Gathers the names findPaneRow accepts, from the same rows. Empty ones are left out, but a name
// that several rows share, or that one row has twice, is repeated.
std::vector<std::string> paneRowNames(PSListController& pane) {
    std::vector<std::string> names;
    auto add = [&names](const PSSpecifier& row) {
        for (const auto& name : {row.stringProperty("key"), row.identifier(), row.name()})
            if (!name.empty())
                names.push_back(name);
    };
    for (const auto& entry : pane.specifiers()->objects())
        if (auto row = objc_cast<PSSpecifier>(entry)) {
            add(*row);
            for (const auto& child : row->childSpecifiers())
                add(*child);
        }
    return names;
}

// The first match in pane order wins: a row comes before its own children, and those come before
// the next top row. The pointer does not own the row, so it is good only while something else
// holds it. Null means no match.
PSSpecifier* findPaneRow(PSListController& pane, const std::string& name) {
    for (const auto& entry : pane.specifiers()->objects()) {
        auto row = objc_cast<PSSpecifier>(entry);
        if (!row)
            continue;
        if (matches(*row, name))
            return row.get();
        for (const auto& child : row->childSpecifiers())
            if (matches(*child, name))
                return child.get();
    }
    return nullptr;
}

LineResult<id> valueForRow(const PSSpecifier& row, const std::string& text) {
    switch (row.cellType()) {
    case PSSwitchCell:
        // This tests whether the text could be read, not whether it says yes: off gets through and
        // gives a false value.
        if (auto on = parseYesNo(text))
            return id(NSNumber::numberWithBool(*on));
        return LineError::device(row.name() + " is a switch: on or off, not " + text);
    case PSSliderCell:
        if (auto value = parseNumberWord(text))
            return sliderValue(row, *value);
        return LineError::device(row.name() + " is a slider: a number, not " + text);
    case PSLinkListCell:
        return choiceValue(row, text);
    default:
        return LineError::device(row.name() + " edits no setting");
    }
}

// A string becomes plain text and a URL an object with a url field, so the two stay
// distinguishable; other items, and null, become JSON null.
nlohmann::json describeItem(const id& item) {
    if (auto text = objc_cast<NSString>(item))
        return text->UTF8String();
    if (auto url = objc_cast<NSURL>(item))
        return {{"url", url->absoluteString()}};
    return nullptr;
}

} // namespace sim
