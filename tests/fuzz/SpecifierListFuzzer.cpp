// The pane's specifier list, which the pane's controller loads from its bundle when Settings
// opens it; a package update or a hand edit can leave any bytes there. The input is put on the
// device as the list, the controller builds its rows from it as it does on iOS 11 (where it
// also empties the notice row's choices), and every row is read as the pane shows it.
#include "FuzzDevice.h"

#include <CoreFoundation/CFBase.h>
#include <Foundation/NSString.h>
#include <HalvioPro2ListController.h>

#include <iostream>

namespace {

constexpr const char* kBundle = "/Library/PreferenceBundles/HalvioPro2.bundle";
constexpr const char* kSpecifierList =
    "/Library/PreferenceBundles/HalvioPro2.bundle/HalvioPro2.plist";
constexpr double kIOS11 = 1443.0;

void readChoices(const PSSpecifier& row) {
    auto values = objc_cast<NSArray>(row.propertyForKey("validValues"));
    auto titles = objc_cast<NSArray>(row.propertyForKey("validTitles"));
    if (!values || !titles)
        return;
    for (std::size_t i = 0; i < values->count() && i < titles->count(); ++i) {
        if (values->objectAtIndex(i))
            fuzz::convertScalars(*values->objectAtIndex(i));
        objc_cast<NSString>(titles->objectAtIndex(i));
    }
}

void readRow(const PSListController& pane, const PSSpecifier& row) {
    row.identifier();
    for (const char* key : {"key", "defaults", "PostNotification", "action", "footerText"})
        row.stringProperty(key);
    for (const char* key : {"min", "max", "isSegmented", "showValue"})
        if (auto value = row.propertyForKey(key))
            fuzz::convertScalars(*value);
    if (auto value = pane.readPreferenceValue(row))
        fuzz::convertScalars(*value);
    readChoices(row);
    for (const auto& child : row.childSpecifiers())
        readRow(pane, *child);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Rows left out are told on standard error; at millions of inputs that is only noise.
    std::cerr.rdbuf(nullptr);
    kCFCoreFoundationVersionNumber = kIOS11;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::useDeviceRoot();
    fuzz::putFile(kSpecifierList, fuzz::bytesOf(data, size));
    auto pane = std::make_shared<HalvioPro2ListController>();
    pane->setBundlePath(kBundle);
    auto rows = pane->specifiers();
    for (const auto& entry : rows->objects())
        if (auto row = objc_cast<PSSpecifier>(entry))
            readRow(*pane, *row);
    fuzz::clearDeviceLeftovers();
    return 0;
}
