/*
 * Checks the Flipswitch switch from outside: the state it reports, the notification and file
 * change that follow when a state is applied, and the preferences URL that its alternate action
 * opens. Each test boots SpringBoard's libraries and then the switches, usually after placing the
 * files it needs, and drives the switch through the shared Flipswitch object. Results come back by
 * three ways: the settings file, the list of recorded posts and the recorder's opened URLs. The
 * pane tests reuse the same fixture, once for each row of a table.
 */
#include "springboard/DeviceFixture.h"

#include <Device/DarwinNotifications.h>
#include <Device/FileLayer.h>
#include <Device/Recorder.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <UIKit/UIApplication.h>
#include <drivers/Flipswitch.h>

#include <cstdio>

namespace {

constexpr const char* kSwitch = "com.tovalde.lumastep";
constexpr const char* kOrganizerSettings =
    "/var/mobile/Library/Preferences/net.prelorn.preferenceorganizer2.plist";
constexpr const char* kOrganizerLibrary =
    "/Library/MobileSubstrate/DynamicLibraries/PreferenceOrganizer2.dylib";
constexpr const char* kTopLevel = "prefs:root=Halvio%20Pro";
constexpr const char* kDefaultGroup = "prefs:root=Tweaks&path=Halvio%20Pro";

} // namespace

struct Post {
    std::string name;
    // Sampled while the notification is being posted, so it tells whether the file was written
    // before or after the post.
    bool settingsFileExisted;
};

class SwitchTest : public SpringBoardTest {
  protected:
    // SpringBoard's start as the host makes it: Substrate's libraries, then Flipswitch's
    // switches.
    void bootWithSwitches() {
        boot();
        auto loaded = platform::Flipswitch::shared().loadSwitches();
        // The whole list is compared, so an extra switch fails as much as a missing one. A fatal
        // assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(loaded, std::vector<std::string>{kSwitch});
    }

    // Posts leave through a transport that notes whether the settings file existed yet.
    void recordPosts() {
        // Posts made before this call are not in the list, so tests that count posts call it after
        // booting.
        platform::DarwinNotifications::setTransport([this](const std::string& name) {
            posts.push_back({name, platform::FileLayer::fileExists(kSettingsFile)});
        });
    }

    FSSwitchState state() {
        // The answer is dereferenced without a check, so the switch must have been loaded by
        // bootWithSwitches first.
        return *platform::Flipswitch::shared().stateForSwitchIdentifier(kSwitch);
    }

    void apply(FSSwitchState newState) {
        ASSERT_TRUE(
            platform::Flipswitch::shared().applyStateForSwitchIdentifier(newState, kSwitch));
        settle();
    }

    std::vector<Post> posts;
};

TEST_F(SwitchTest, WithNoSettingsFileTheSwitchIsOn) {
    bootWithSwitches();
    EXPECT_EQ(state(), FSSwitchStateOn);
    EXPECT_EQ(platform::Flipswitch::shared().titleForSwitchIdentifier(kSwitch), "LumaStep");
}

TEST_F(SwitchTest, EnabledStoredAsFalseReadsAsOff) {
    setSetting("enabled", boolean(false));
    bootWithSwitches();
    EXPECT_EQ(state(), FSSwitchStateOff);
}

TEST_F(SwitchTest, SwitchingOffWithNoFilePostsFirstThenCreatesAFileOfEnabledAlone) {
    bootWithSwitches();
    recordPosts();
    apply(FSSwitchStateOff);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "com.tovalde.halviopro-switchOff");
    // False here, with the file found below, proves the order: the post went out before the file
    // was created.
    EXPECT_FALSE(posts[0].settingsFileExisted);
    auto file = settingsFile();
    ASSERT_TRUE(file);
    // A count of 1 shows that no other key's default is written along with the state.
    EXPECT_EQ(file->count(), 1u);
    auto enabled = file->objectForKey("enabled");
    ASSERT_TRUE(enabled);
    // The kind is checked as well as the value, because a stored integer 0 would also read as
    // false.
    EXPECT_EQ(objc_cast<NSNumber>(enabled)->kind(), NSNumber::Kind::Boolean);
    EXPECT_FALSE(enabled->boolValue());
    EXPECT_EQ(state(), FSSwitchStateOff);
}

TEST_F(SwitchTest, IndeterminateTouchesNothingAndPostsNothing) {
    writeSettingsFile("not a property list");
    bootWithSwitches();
    recordPosts();
    apply(FSSwitchStateIndeterminate);
    EXPECT_TRUE(posts.empty());
    // The raw text is compared because it is no property list: any rewriting by way of a
    // dictionary would lose it.
    EXPECT_EQ(platform::FileLayer::readFile(kSettingsFile), "not a property list");
}

TEST_F(SwitchTest, SwitchingOnKeepsEveryOtherKey) {
    setSetting("enabled", boolean(false));
    setSetting("Increment", real(0.2));
    setSetting("HVDisable-com.apple.mobilesafari", boolean(true));
    bootWithSwitches();
    recordPosts();
    apply(FSSwitchStateOn);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "com.tovalde.halviopro-switchOn");
    auto file = settingsFile();
    ASSERT_TRUE(file);
    // Three keys went in and three remain: "enabled" is replaced under its own key and the other
    // two are kept.
    EXPECT_EQ(file->count(), 3u);
    EXPECT_TRUE(file->objectForKey("enabled")->boolValue());
    EXPECT_DOUBLE_EQ(file->objectForKey("Increment")->doubleValue(), 0.2);
    EXPECT_TRUE(file->objectForKey("HVDisable-com.apple.mobilesafari")->boolValue());
}

struct PaneCase {
    const char* name;
    bool library;
    // Nothing: no PreferenceOrganizer2 settings file at all.
    std::optional<std::string> settingsFile;
    const char* url;
    // GoogleTest finds this through the argument's type and prints the row's name in a failure
    // instead of the struct's bytes.
    friend void PrintTo(const PaneCase& pane, std::ostream* out) { *out << pane.name; }
};

class PaneURLTest : public SwitchTest, public ::testing::WithParamInterface<PaneCase> {};

namespace {

// The entries go in as raw XML, so callers must escape text themselves; an ampersand in a name is
// written as its XML entity in the table below.
std::string organizerSettings(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
           "</dict></plist>\n";
}

const std::string kNamed = "<key>TweaksName</key><string>Extras</string>";
const std::string kShow = "<key>ShowTweaks</key><true/>";
const std::string kHide = "<key>ShowTweaks</key><false/>";

} // namespace

TEST_P(PaneURLTest, TheAlternateActionOpensThePaneWherePreferenceOrganizerPutsIt) {
    const auto& pane = GetParam();
    // Both files are in place before the boot, and a row that lacks one leaves its path unwritten.
    if (pane.library) {
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kOrganizerLibrary, "library"));
    }
    if (pane.settingsFile) {
        ASSERT_TRUE(
            platform::FileLayer::writeFileAtomically(kOrganizerSettings, *pane.settingsFile));
    }
    bootWithSwitches();
    ASSERT_TRUE(platform::Flipswitch::shared().applyAlternateActionForSwitchIdentifier(kSwitch));
    EXPECT_EQ(platform::Recorder::shared().openedURLs(), std::vector<std::string>{pane.url});
}

// Without the library every row expects the top-level pane, whatever the settings say. With it, a
// false ShowTweaks also gives the top level, and a true one gives the named group, or the default
// group when the name is missing, empty or not a string. A missing ShowTweaks depends on the name:
// with "Extras" stored the pane is at the top level, with no name it is in the default group. A
// malformed file counts as no file.
INSTANTIATE_TEST_SUITE_P(
    Organizer, PaneURLTest,
    ::testing::Values(
        PaneCase{"NamedShownInstalled", true, organizerSettings(kNamed + kShow),
                 "prefs:root=Extras&path=Halvio%20Pro"},
        PaneCase{"NamedShownNotInstalled", false, organizerSettings(kNamed + kShow), kTopLevel},
        PaneCase{"NamedHidden", true, organizerSettings(kNamed + kHide), kTopLevel},
        PaneCase{"UnnamedNotInstalled", false, organizerSettings(kShow), kTopLevel},
        PaneCase{"UnnamedShown", true, organizerSettings(kShow), kDefaultGroup},
        PaneCase{"InstalledWithoutSettings", true, std::nullopt, kDefaultGroup},
        PaneCase{"UnnamedHidden", true, organizerSettings(kHide), kTopLevel},
        PaneCase{"SettingsWithNeither", true, organizerSettings(""), kDefaultGroup},
        PaneCase{"NotInstalledWithoutSettings", false, std::nullopt, kTopLevel},
        PaneCase{"GroupNameWithASpace", true,
                 organizerSettings("<key>TweaksName</key><string>My Tweaks</string>" + kShow),
                 "prefs:root=My%20Tweaks&path=Halvio%20Pro"},
        PaneCase{"GroupNameWithDelimitersAndUnicode", true,
                 organizerSettings("<key>TweaksName</key><string>A&amp;B/é</string>" + kShow),
                 "prefs:root=A%26B%2F%C3%A9&path=Halvio%20Pro"},
        PaneCase{"NamedShowTweaksMissing", true, organizerSettings(kNamed), kTopLevel},
        PaneCase{"EmptyName", true,
                 organizerSettings("<key>TweaksName</key><string></string>" + kShow),
                 kDefaultGroup},
        PaneCase{"NameOfTheWrongType", true,
                 organizerSettings("<key>TweaksName</key><integer>7</integer>" + kShow),
                 kDefaultGroup},
        PaneCase{"MalformedSettingsFile", true, std::string("<plist><dict><key>"), kDefaultGroup}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// Percent-escaped as a URL's part must be: every byte but the unreserved letters, digits and
// "-._~", in upper-case hexadecimal.
std::string escapedPart(const std::string& text) {
    std::string escaped;
    // The bytes are taken as unsigned because isalnum is undefined for negative values, which a
    // plain char beyond ASCII may have.
    for (unsigned char byte : text) {
        if (std::isalnum(byte) ||
            std::string_view("-._~").find(static_cast<char>(byte)) != std::string_view::npos) {
            escaped += static_cast<char>(byte);
            continue;
        }
        // Room for the percent sign, two digits and the terminator. Byte 0x01 gives "%01", and the
        // two bytes of é, 0xC3 and 0xA9, give "%C3%A9" over two rounds.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", byte);
        escaped += hex;
    }
    return escaped;
}

} // namespace

// The group name is escaped for a URL's part: each delimiter, each character that may not stand
// in a URL at all, and every byte of a character beyond ASCII; the rest stays as it is.
TEST_F(SwitchTest, TheGroupNameIsEscapedCharacterByCharacter) {
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kOrganizerLibrary, "library"));
    bootWithSwitches();
    std::vector<std::string> names;
    // Covers 127 one-byte characters, 0x01 to 0x7F; zero is left out.
    for (int c = 1; c < 0x80; ++c)
        names.push_back(std::string(1, static_cast<char>(c)));
    // These take two, three and four bytes in UTF-8, so each longer length is tried once.
    for (const char* beyondASCII : {"\u00e9", "\u20ac", "\U0001F600"})
        names.push_back(beyondASCII);
    // The switches are loaded once but the file is rewritten for each name, so a name remembered
    // from an earlier round would fail the comparison.
    for (const auto& name : names) {
        auto settings = NSMutableDictionary::dictionary();
        settings->setObjectForKey(NSString::stringWithString("My" + name), "TweaksName");
        settings->setObjectForKey(boolean(true), "ShowTweaks");
        // The binary format can hold control characters such as 0x01, which XML 1.0 text cannot.
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(
            kOrganizerSettings,
            platform::PropertyList::serialize(*settings, platform::PropertyList::Format::Binary)));
        ASSERT_TRUE(
            platform::Flipswitch::shared().applyAlternateActionForSwitchIdentifier(kSwitch));
        // Calling back() on an empty list is undefined, so an action that opened nothing must end
        // the test here.
        ASSERT_FALSE(platform::Recorder::shared().openedURLs().empty());
        // Only the newest URL is compared, as earlier rounds have opened theirs too. On failure
        // the message gives the first byte as an unsigned number, 195 for é.
        EXPECT_EQ(platform::Recorder::shared().openedURLs().back(),
                  "prefs:root=My" + escapedPart(name) + "&path=Halvio%20Pro")
            << "character " << static_cast<int>(static_cast<unsigned char>(name[0]));
    }
}
