/*
 * Builds a pane's rows from a property list in its bundle and keeps a table of cells showing their
 * values. Rows come from specifiers() and are held in _specifiers until reloadSpecifiers drops
 * them; drawTable then makes new cells, each filled through readPreferenceValue. A change by the
 * user goes to the cell first, then to the preferences store, then out as a Darwin notification.
 * The bundle path must be set before a list is loaded, since the file name is built from it.
 */
#include <Preferences/PSListController.h>

#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFPreferences.h>
#include <Device/Device.h>
#include <Device/Recorder.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <runtime/objc.h>

#include <iostream>
#include <map>

namespace {

// A name that is not in this table makes specifierFrom leave the row out, so a new cell kind needs
// an entry here as well as in the enum.
const std::map<std::string, PSCellType, std::less<>>& cellTypes() {
    static const std::map<std::string, PSCellType, std::less<>> table = {
        {"PSGroupCell", PSGroupCell},           {"PSSwitchCell", PSSwitchCell},
        {"PSSliderCell", PSSliderCell},         {"PSLinkListCell", PSLinkListCell},
        {"PSButtonCell", PSButtonCell},         {"PSLinkCell", PSLinkCell},
        {"PSStaticTextCell", PSStaticTextCell},
    };
    return table;
}

// Choice lists are held mutable, so that a controller may empty them in place.
Ref<NSMutableDictionary> propertiesOf(const NSDictionary& item) {
    auto properties = item.mutableCopy();
    // A new array object takes the place of the list under the same key; a value that is missing
    // or not an array is left alone.
    for (const char* key : {"validTitles", "validValues"})
        if (auto list = objc_cast<NSArray>(properties->objectForKey(key)))
            properties->setObjectForKey(std::make_shared<NSMutableArray>(list->objects()), key);
    return properties;
}

// The installed applications, one switch each, under the link's key prefix.
std::vector<Ref<PSSpecifier>> applicationRows(const PSSpecifier& link) {
    std::vector<Ref<PSSpecifier>> rows;
    for (const auto& application : platform::Device::profile().apps) {
        auto properties = NSMutableDictionary::dictionary();
        // The prefix and the application are joined with nothing between: "On-" and "a.b" give
        // "On-a.b". Without a prefix the key is the application alone.
        properties->setObjectForKey(
            NSString::stringWithString(link.stringProperty("keyPrefix") + application), "key");
        properties->setObjectForKey(NSNumber::numberWithBool(false), "default");
        // The children take the link's domain and notification, so they are read, stored and
        // announced just as top-level rows are. A link without a domain gives children that only
        // show their default.
        for (const char* key : {"defaults", "PostNotification"})
            if (auto value = link.propertyForKey(key))
                properties->setObjectForKey(value, key);
        rows.push_back(std::make_shared<PSSpecifier>(application, PSSwitchCell, properties));
    }
    return rows;
}

// Returns null for a row whose kind is unknown, and the caller must skip it.
Ref<PSSpecifier> specifierFrom(const NSDictionary& item, const Ref<NSObject>& target) {
    auto cellName = objc_cast<NSString>(item.objectForKey("cell"));
    // A missing or non-string cell name takes the same path as an unknown one, through end().
    auto found = cellName ? cellTypes().find(cellName->UTF8String()) : cellTypes().end();
    if (found == cellTypes().end()) {
        std::cerr << "preferences: a row with no known cell kind is left out\n";
        return nullptr;
    }
    auto label = objc_cast<NSString>(item.objectForKey("label"));
    auto specifier = std::make_shared<PSSpecifier>(label ? label->UTF8String() : "", found->second,
                                                   propertiesOf(item));
    // The child rows read the key prefix, domain and notification from the finished specifier, so
    // this follows its construction. Links with another detail get no children here.
    if (specifier->cellType() == PSLinkCell &&
        specifier->stringProperty("detail") == "PSApplicationListController")
        specifier->setChildSpecifiers(applicationRows(*specifier));
    specifier->setTarget(target);
    return specifier;
}

} // namespace

Ref<NSArray> PSListController::specifiers() {
    // An empty array stands in for no rows because drawTable dereferences the result unchecked; an
    // override must return a non-null array too.
    if (!_specifiers)
        _specifiers = std::make_shared<NSArray>();
    return _specifiers;
}

void PSListController::reloadSpecifiers() {
    platform::Recorder::shared().paneReloaded();
    // The cached rows have to go before the drawing, or specifiers() here would hand back the same
    // array with its old specifiers.
    _specifiers.reset();
    drawTable();
}

void PSListController::viewWillAppear(bool) {
    drawTable();
}

void PSListController::drawTable() {
    cells_.clear();
    auto draw = [this](const Ref<PSSpecifier>& row) {
        auto cell = std::make_shared<PSTableCell>(row);
        cell->setValue(readPreferenceValue(*row));
        cells_.push_back(std::move(cell));
    };
    // Children follow directly after their parent row, one level deep; entries that are not
    // specifiers are passed over.
    for (const auto& entry : specifiers()->objects())
        if (auto row = objc_cast<PSSpecifier>(entry)) {
            draw(row);
            for (const auto& child : row->childSpecifiers())
                draw(child);
        }
}

Ref<PSTableCell> PSListController::cachedCellForSpecifier(const PSSpecifier& specifier) const {
    // Rows are matched by address, not by key, so a specifier kept from before a reload finds no
    // cell once the rows have been rebuilt.
    for (const auto& cell : cells_)
        if (cell->specifier().get() == &specifier)
            return cell;
    return nullptr;
}

// Returns an empty array, not null, when the file gives no dictionary or has no "items" array.
// Items that are not dictionaries or have no known cell kind are skipped, so positions can differ
// from those in the file.
Ref<NSArray> PSListController::loadSpecifiersFromPlistNameTarget(const std::string& name,
                                                                 const Ref<NSObject>& target) {
    std::vector<id> rows;
    auto list = NSDictionary::dictionaryWithContentsOfFile(bundlePath_ + "/" + name + ".plist");
    auto items = list ? objc_cast<NSArray>(list->objectForKey("items")) : nullptr;
    if (items)
        for (const auto& entry : items->objects())
            if (auto item = objc_cast<NSDictionary>(entry))
                if (auto specifier = specifierFrom(*item, target))
                    rows.push_back(specifier);
    return std::make_shared<NSArray>(std::move(rows));
}

// The default also serves a row that lacks a key or a domain, for which the store is not asked at
// all.
id PSListController::readPreferenceValue(const PSSpecifier& specifier) const {
    auto key = specifier.stringProperty("key");
    auto domain = specifier.stringProperty("defaults");
    id value =
        key.empty() || domain.empty()
            ? nullptr
            : CFPreferencesCopyValue(key, domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    return value ? value : specifier.propertyForKey("default");
}

void PSListController::setPreferenceValueSpecifier(id value, const PSSpecifier& specifier) {
    auto key = specifier.stringProperty("key");
    auto domain = specifier.stringProperty("defaults");
    // Such a row has nowhere to store a value, so its cell stays unchanged and no notification
    // goes out.
    if (key.empty() || domain.empty())
        return;
    // The user's hand is on the row's control, which shows the value before it is stored.
    if (auto cell = cachedCellForSpecifier(specifier))
        cell->setValue(value);
    // The value is moved away here, so this must stay its last use. Storing comes before the
    // notification so that a listener that reads the key in response can find the new value.
    CFPreferencesSetValue(key, std::move(value), domain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    auto notification = specifier.stringProperty("PostNotification");
    if (!notification.empty())
        CFNotificationCenterPostNotification(CFNotificationCenterGetDarwinNotifyCenter(),
                                             notification, nullptr, nullptr, true);
}

bool PSListController::performActionForSpecifier(const std::string& action,
                                                 PSSpecifier* specifier) {
    using Action = void (*)(NSObject*, SEL, PSSpecifier*);
    // The lookup goes by the runtime class name, so a subclass's actions are found only if they
    // are registered under the name className() returns.
    IMP method = class_getMethodImplementation(objc_getClass(className().c_str()), action.c_str());
    if (!method)
        return false;
    // The cast is unchecked: a method registered for an action must take exactly the object, the
    // selector and the specifier, and its result is ignored.
    reinterpret_cast<Action>(method)(this, action.c_str(), specifier);
    return true;
}
