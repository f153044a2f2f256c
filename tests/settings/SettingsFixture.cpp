/*
 * Plays the part of Settings for the tests: it installs the package, opens the pane in a window,
 * and reads back its rows, cells, posts and files. The row lookups, heartButton() and tap() use
 * pane without a null check, so openPane() must have succeeded first. settle() runs the main loop
 * until idle, and both openPane() and tap() end with it so that their effects can be checked at
 * once.
 */
#include "settings/SettingsFixture.h"

#include <CoreFoundation/RunLoop.h>
#include <Device/DarwinNotifications.h>
#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Device/PackageInstaller.h>
#include <Device/Recorder.h>
#include <Foundation/NSNumber.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIScreen.h>
#include <drivers/PreferenceLoader.h>

#include <cstdlib>

namespace {
// Kept outside the fixture, because googletest makes a new fixture object for each test and the
// flag has to outlast it.
bool& setUpInThisProcess() {
    static bool done = false;
    return done;
}
} // namespace

void SettingsTest::SetUp() {
    ASSERT_FALSE(setUpInThisProcess()) << "run each test in a process of its own, as ctest does";
    setUpInThisProcess() = true;
    device.installPackage().configure(profile);
}

void SettingsTest::TearDown() {
    // The transport set by recordPosts() captures this fixture, so it must go before the fixture
    // is destroyed.
    platform::DarwinNotifications::setTransport(nullptr);
}

Ref<PSListController> SettingsTest::openPane(const std::string& url) {
    // Applied again here so that changes a test made to the profile after SetUp() count.
    platform::Device::configure(root, profile);
    window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
    window->makeKeyAndVisible();
    auto& loader = platform::PreferenceLoader::shared();
    auto entry = loader.resolve(url);
    pane = entry ? loader.makeController(*entry, parent) : nullptr;
    if (pane)
        pane->viewWillAppear(false);
    settle();
    return pane;
}

void SettingsTest::settle() {
    platform::RunLoop::main().runUntilIdle();
}

void SettingsTest::recordPosts() {
    auto record = [this](const std::string& name) { posts.push_back({name, settingsFile()}); };
    platform::DarwinNotifications::setTransport(record);
}

std::vector<Ref<PSSpecifier>> SettingsTest::rows() const {
    std::vector<Ref<PSSpecifier>> list;
    for (const auto& entry : pane->specifiers()->objects())
        if (auto specifier = objc_cast<PSSpecifier>(entry))
            list.push_back(specifier);
    return list;
}

Ref<PSSpecifier> SettingsTest::row(const std::string& name) const {
    // The first row that matches in any of the three ways wins, so an earlier row's label can hide
    // a later row's key.
    for (const auto& specifier : rows())
        if (specifier->stringProperty("key") == name || specifier->identifier() == name ||
            specifier->name() == name)
            return specifier;
    return nullptr;
}

// Null can mean no such row, no cached cell or a cell without a value.
id SettingsTest::shownValue(const std::string& name) const {
    auto specifier = row(name);
    auto cell = specifier ? pane->cachedCellForSpecifier(*specifier) : nullptr;
    return cell ? cell->value() : nullptr;
}

Ref<UIButton> SettingsTest::heartButton() const {
    auto item = pane->navigationItem()->rightBarButtonItem();
    return item ? std::dynamic_pointer_cast<UIButton>(item->customView()) : nullptr;
}

void SettingsTest::tap(const std::string& name) {
    auto button = row(name);
    ASSERT_TRUE(button) << "no row " << name;
    ASSERT_EQ(button->cellType(), PSButtonCell);
    // A target that is not a list controller becomes null here and stops the tap.
    auto target = std::dynamic_pointer_cast<PSListController>(button->target());
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->performActionForSpecifier(button->stringProperty("action"), button.get()));
    settle();
}

Ref<NSDictionary> SettingsTest::settingsFile() const {
    return NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
}

const std::vector<std::string>& SettingsTest::openedURLs() const {
    return platform::Recorder::shared().openedURLs();
}

void SettingsTest::installOrganizerLibrary() {
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kOrganizerLibrary, "library"));
}

// The entries go into the file unescaped, so they must already be well-formed pairs of key and
// value.
void SettingsTest::writeOrganizerSettings(const std::string& entries) {
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(
        kOrganizerSettings, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                            "version=\"1.0\"><dict>" +
                                entries + "</dict></plist>\n"));
}
