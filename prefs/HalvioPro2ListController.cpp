/*
 * Loads the pane's rows and redraws them when the extension is switched on or off. The switch's
 * Darwin notification reaches a plain callback, which posts a local one; the observer registered
 * during initialisation receives that and reloads the rows. The row list is built once and cached,
 * with adjustments for the running iOS version made along the way.
 */
#include "HalvioPro2ListController.h"

#include "AuthorLinks.h"

#include <CoreFoundation/CFNotificationCenter.h>
#include <Foundation/NSNotificationCenter.h>
#include <runtime/objc.h>

namespace {

constexpr const char* kReloadPrefs = "reloadPrefs";
constexpr const char* kSwitchOn = "com.tovalde.halviopro-switchOn";
constexpr const char* kSwitchOff = "com.tovalde.halviopro-switchOff";
constexpr double kCFVersionIOS11 = 1443.0;

// A missing list, or one that is not a mutable array, is left alone. Otherwise the same array is
// emptied in place and set on the row again.
void emptyList(PSSpecifier& row, const char* key) {
    if (auto list = objc_cast<NSMutableArray>(row.propertyForKey(key))) {
        list->removeAllObjects();
        row.setPropertyForKey(list, key);
    }
}

} // namespace

// PreferenceLoader makes the controller by the name in the pane's entry once the bundle loads.
OBJC_IMPLEMENTATION(HalvioPro2ListController,
                    OBJC_METHOD("openTwitter:", HalvioPro2ListController::openTwitter));

// The switch's notifications come as Darwin notifications; the pane hands them on to itself
// through its own process's centre.
CF_EXPORT void reloadPrefsCallBack(CFNotificationCenterRef, void*, CFStringRef, const void*,
                                   CFDictionaryRef) {
    // A C callback has no controller to call, and none is passed to it as the observer, so the
    // local centre carries the message to the pane.
    NSNotificationCenter::defaultCenter()->postNotificationNameObject(kReloadPrefs, nullptr);
}

HalvioPro2ListController::~HalvioPro2ListController() {
    if (reloadObserver_)
        NSNotificationCenter::defaultCenter()->removeObserver(reloadObserver_);
}

Ref<HalvioPro2ListController> HalvioPro2ListController::self() {
    return retained(this);
}

void HalvioPro2ListController::initInstance() {
    PSListController::initInstance();
    auto center = NSNotificationCenter::defaultCenter();
    // Initialisation may run again on the same controller; dropping the earlier local registration
    // first keeps one reload per posted notification.
    if (reloadObserver_)
        center->removeObserver(reloadObserver_);
    // On and off share one callback, because the pane answers both in the same way: by reloading.
    for (const char* name : {kSwitchOn, kSwitchOff})
        CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                        reloadPrefsCallBack, name, nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    // The centre keeps the block for as long as it is registered. A strong reference in it would
    // keep the controller alive, and the destructor that removes the registration would not run.
    std::weak_ptr<HalvioPro2ListController> weak = self();
    reloadObserver_ = center->addObserverForNameObjectQueueUsingBlock(
        kReloadPrefs, nullptr, nullptr, [weak](const Ref<NSNotification>& notification) {
            if (auto controller = weak.lock())
                controller->reloadPrefs(notification);
        });
}

Ref<NSArray> HalvioPro2ListController::specifiers() {
    // While the cache is filled, later calls return the same rows and do not build the heart
    // button again.
    if (_specifiers)
        return _specifiers;
    if (kCFCoreFoundationVersionNumber < kCFVersionIOS11)
        makeHeartButton();
    _specifiers = loadSpecifiersFromPlistNameTarget("HalvioPro2", self());
    std::vector<id> rows;
    for (std::size_t i = 0; i < _specifiers->count(); ++i) {
        auto row = objc_cast<PSSpecifier>(_specifiers->objectAtIndex(i));
        // From iOS 11 the notice has nothing to show, so its row offers no choices.
        if (row && row->identifier() == "Notification Mode" &&
            kCFCoreFoundationVersionNumber >= kCFVersionIOS11) {
            emptyList(*row, "validTitles");
            emptyList(*row, "validValues");
        }
        // Every entry is carried over in its original order, including the emptied row and
        // anything that is not a specifier.
        rows.push_back(_specifiers->objectAtIndex(i));
    }
    _specifiers = std::make_shared<NSArray>(std::move(rows));
    return _specifiers;
}

void HalvioPro2ListController::reloadPrefs(const Ref<NSNotification>&) {
    reloadSpecifiers();
}
