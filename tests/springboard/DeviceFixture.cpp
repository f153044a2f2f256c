/*
 * Runs the tweak library inside the test process and lets a test drive it through preferences,
 * notifications and Activator events. SetUp prepares the device root, and boot() then loads the
 * library, once per process. Posting a notification or sending an event drains the main run loop
 * before returning, so level() and levels() read the settled outcome.
 */
#include "springboard/DeviceFixture.h"

#include <Activator/LAActivator.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/Backlight.h>
#include <Device/DarwinNotifications.h>
#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Device/PackageInstaller.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <drivers/SubstrateLoader.h>

#include <cstdlib>

namespace {
bool& bootedInThisProcess() {
    static bool booted = false;
    return booted;
}
} // namespace

void SpringBoardTest::SetUp() {
    // The profile is applied here and again in boot(), so changes a test makes to it in between
    // are passed on too.
    device.installPackage().configure(profile);
}

void SpringBoardTest::boot() {
    ASSERT_FALSE(bootedInThisProcess()) << "run each test in a process of its own, as ctest does";
    // Set before loading, so a failed load also bars a second attempt in this process.
    bootedInThisProcess() = true;
    platform::Device::configure(root, profile);
    auto loaded = platform::Substrate::loadLibrariesFor("com.apple.springboard", "SpringBoard");
    ASSERT_EQ(loaded.size(), 1u);
    settle();
}

void SpringBoardTest::settle() {
    platform::RunLoop::main().runUntilIdle();
}

void SpringBoardTest::setSetting(const std::string& key, id value) {
    CFPreferencesSetValue(key, std::move(value), "com.tovalde.halviopro", kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
}

void SpringBoardTest::removeSetting(const std::string& key) {
    // A null value makes CFPreferencesSetValue delete the key.
    setSetting(key, nullptr);
}

void SpringBoardTest::postNotification(const std::string& name) {
    platform::DarwinNotifications::post(name);
    settle();
}

void SpringBoardTest::writeSettingsFile(const std::string& bytes) {
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kSettingsFile, bytes));
}

std::optional<bool> SpringBoardTest::send(const std::string& listener) {
    // Taken before the loop is drained, so the answer does not wait for work the event queued.
    auto handled = LAActivator::sharedInstance()->sendEventToListenerNamed(listener);
    settle();
    return handled;
}

float SpringBoardTest::level() const {
    return platform::Backlight::shared().level();
}

std::vector<float> SpringBoardTest::levels() const {
    return platform::Backlight::shared().levels();
}

Ref<NSDictionary> SpringBoardTest::settingsFile() const {
    return NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
}
