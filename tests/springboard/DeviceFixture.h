#pragma once

#include "springboard/OneCasePerProcess.h"
#include "support/DeviceRoot.h"
#include "support/Values.h"

#include <Device/DeviceProfile.h>
#include <Foundation/NSDictionary.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh device root with the package installed, and this test process as its SpringBoard:
// boot() loads the tweak library the way Substrate does. Each test runs in a process of its
// own, as CTest runs them, since a loaded library cannot be loaded afresh.
class SpringBoardTest : public ::testing::Test {
  public:
    static constexpr const char* kSettingsFile =
        "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
    static constexpr const char* kSpringBoardPreferences =
        "/var/mobile/Library/Preferences/com.apple.springboard.plist";
    static constexpr const char* kUp = "com.tovalde.brightnesslistener.up";
    static constexpr const char* kDown = "com.tovalde.brightnesslistener.down";
    static constexpr const char* kWindow = "com.tovalde.halviopro";
    static constexpr const char* kPreferenceChanged = "com.tovalde.halviopro.preferencechanged";

  protected:
    void SetUp() override;

    // Installs the package, applies the profile and loads the tweak library.
    void boot();
    void settle();

    // The preferences system's write, as the pane makes it, then the pane's notification.
    void setSetting(const std::string& key, id value);
    void removeSetting(const std::string& key);
    void postNotification(const std::string& name);
    // A file written by hand, bypassing the preferences system.
    void writeSettingsFile(const std::string& bytes);

    std::optional<bool> send(const std::string& listener);
    float level() const;
    std::vector<float> levels() const;
    Ref<NSDictionary> settingsFile() const;

    platform::DeviceProfile profile;
    support::DeviceRoot device{"halvio-test"};
    const std::filesystem::path root = device.path();
};
