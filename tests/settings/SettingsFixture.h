#pragma once

#include "springboard/OneCasePerProcess.h"
#include "support/DeviceRoot.h"
#include "support/Values.h"

#include <Device/DeviceProfile.h>
#include <Foundation/NSDictionary.h>
#include <Preferences/PSListController.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIWindow.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

// A fresh device root with the package installed, and this test process as its Settings:
// openPane() resolves a "prefs:" address through PreferenceLoader and makes the pane the way
// Settings does, under a parent controller that presents the pane's sheets. Each test runs in
// a process of its own, as CTest runs them, since a loaded bundle cannot be loaded afresh and
// the pane's Darwin observers stay for the life of the process.
class SettingsTest : public ::testing::Test {
  public:
    static constexpr const char* kDomain = "com.tovalde.halviopro";
    static constexpr const char* kSettingsFile =
        "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
    static constexpr const char* kPreferenceChanged = "com.tovalde.halviopro.preferencechanged";
    static constexpr const char* kSwitchOn = "com.tovalde.halviopro-switchOn";
    static constexpr const char* kSwitchOff = "com.tovalde.halviopro-switchOff";
    static constexpr const char* kPaneURL = "prefs:root=Halvio%20Pro";
    static constexpr const char* kBundle = "/Library/PreferenceBundles/HalvioPro2.bundle";
    static constexpr const char* kOrganizerLibrary =
        "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";
    static constexpr const char* kOrganizerSettings =
        "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";

  protected:
    void SetUp() override;
    void TearDown() override;

    // Applies the profile and opens and shows the pane the address leads to; nothing when it
    // leads to no pane.
    Ref<PSListController> openPane(const std::string& url = kPaneURL);
    void settle();

    // Darwin posts leave through a transport that keeps them instead of delivering them, each
    // with the settings file as it stood at the post.
    struct Post {
        std::string name;
        Ref<NSDictionary> file;
    };
    void recordPosts();

    // The pane's row by key, identifier or label, as a user names it; null when there is none.
    Ref<PSSpecifier> row(const std::string& name) const;
    std::vector<Ref<PSSpecifier>> rows() const;
    // The value the pane's table shows for a row: what it read when it was last drawn, or what
    // the user set on the row since; nothing for a row it does not show.
    id shownValue(const std::string& name) const;
    Ref<UIButton> heartButton() const;
    // A button row's action, as Settings runs it on a tap.
    void tap(const std::string& name);

    Ref<NSDictionary> settingsFile() const;
    const std::vector<std::string>& openedURLs() const;
    // PreferenceOrganizer2's two files, as its package and its own pane write them; the
    // settings are dictionary entries in XML.
    void installOrganizerLibrary();
    void writeOrganizerSettings(const std::string& entries);

    platform::DeviceProfile profile;
    support::DeviceRoot device{"halvio-settings"};
    const std::filesystem::path root = device.path();
    Ref<UIViewController> parent = std::make_shared<UIViewController>();
    Ref<UIWindow> window;
    Ref<PSListController> pane;
    std::vector<Post> posts;
};
