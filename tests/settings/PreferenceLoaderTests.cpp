/*
 * Checks which preference addresses open the package's pane and which open nothing. One test reads
 * the loader's entries as they stand once the fixture has installed the package. The other runs
 * once per Address case: it puts the organizer's files in place first and then opens the address,
 * since openPane() is where the address is resolved.
 */
#include "settings/SettingsFixture.h"

#include <drivers/PreferenceLoader.h>

#include <ostream>

TEST_F(SettingsTest, ThePackageListsThePaneUnderItsLabel) {
    auto entries = platform::PreferenceLoader::shared().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].label, "Halvio Pro");
    EXPECT_EQ(entries[0].bundle, "HalvioPro2");
    EXPECT_EQ(entries[0].controller, "HalvioPro2ListController");
}

namespace {
// Bare dictionary entries, because writeOrganizerSettings() adds the plist and dict elements
// around them. With these the group answers to root=My%20Tweaks and no longer to root=Tweaks.
const std::string kNamedGroup = "<key>TweaksName</key><string>My Tweaks</string>"
                                "<key>ShowTweaks</key><true/>";
const std::string kEmptyName = "<key>TweaksName</key><string></string>";
} // namespace

struct Address {
    const char* name;
    const char* url;
    bool library;
    // PreferenceOrganizer2's settings, or nothing for no settings file.
    const char* organizerSettings;
    bool reachesPane;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // instead of the struct's raw bytes.
    friend void PrintTo(const Address& address, std::ostream* out) { *out << address.name; }
};

class AddressTest : public SettingsTest, public ::testing::WithParamInterface<Address> {};

TEST_P(AddressTest, AnAddressReachesThePaneWherePreferenceOrganizerGroupsIt) {
    const auto& address = GetParam();
    if (address.library)
        installOrganizerLibrary();
    if (address.organizerSettings)
        writeOrganizerSettings(address.organizerSettings);
    auto opened = openPane(address.url);
    if (!address.reachesPane) {
        EXPECT_FALSE(opened);
        // The checks below read through the pane, so a case that expects none must leave here.
        return;
    }
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->parentController(), parent);
    EXPECT_TRUE(row("enabled")) << "the pane is built from its own specifier list";
}

// Each name becomes part of a test name, so it must be unique and made of letters, digits or
// underscores. The c_str() pointers stay good because both strings live until the program ends.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    ::testing::Values(
        Address{"topLevel", "prefs:root=Halvio%20Pro", false, nullptr, true},
        Address{"topLevelWithOrganizer", "prefs:root=Halvio%20Pro", true, kNamedGroup.c_str(),
                true},
        Address{"defaultGroupWithoutOrganizer", "prefs:root=Tweaks&path=Halvio%20Pro", false,
                nullptr, false},
        Address{"defaultGroupWithOrganizer", "prefs:root=Tweaks&path=Halvio%20Pro", true, nullptr,
                true},
        Address{"defaultGroupForAnEmptyName", "prefs:root=Tweaks&path=Halvio%20Pro", true,
                kEmptyName.c_str(), true},
        Address{"defaultGroupWhenTheGroupIsNamed", "prefs:root=Tweaks&path=Halvio%20Pro", true,
                kNamedGroup.c_str(), false},
        Address{"namedGroup", "prefs:root=My%20Tweaks&path=Halvio%20Pro", true, kNamedGroup.c_str(),
                true},
        Address{"namedGroupWithoutTheLibrary", "prefs:root=My%20Tweaks&path=Halvio%20Pro", false,
                kNamedGroup.c_str(), false},
        Address{"anotherPane", "prefs:root=Halvio%20Pro%202", false, nullptr, false},
        Address{"settingsOwnPlace", "prefs:root=General", false, nullptr, false},
        Address{"noPrefsAddress", "https://twitter.com/tovalde", false, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });
