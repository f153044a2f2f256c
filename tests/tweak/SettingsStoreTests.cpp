#include "tweak/OverlayFixture.h"

#include <CoreFoundation/CFPreferences.h>
#include <Device/FileLayer.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSNumber.h>
#include <Foundation/PropertyList.h>

#include <fstream>
#include <sstream>

namespace {

std::string fixture(const char* name) {
    std::ifstream in(std::string(HALVIO_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string binaryList(const NSObject& root) {
    return platform::PropertyList::serialize(root, platform::PropertyList::Format::Binary);
}

Ref<NSMutableDictionary> stepSettings() {
    auto settings = NSMutableDictionary::dictionary();
    settings->setObjectForKey(boolean(true), "lumaStep");
    settings->setObjectForKey(real(0.1), "Increment");
    return settings;
}

} // namespace

struct BadFile {
    const char* name;
    std::string bytes;
    friend void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }
};

class BadSettingsFileTest : public SpringBoardTest,
                            public ::testing::WithParamInterface<BadFile> {};

// An unreadable file means every default, and the next write through the preferences system
// keeps the unreadable bytes aside rather than losing them.
TEST_P(BadSettingsFileTest, ReadsAsDefaultsWithoutHarmAndIsKeptAsideAtTheNextWrite) {
    writeSettingsFile(GetParam().bytes);
    boot();
    EXPECT_EQ(send(kUp), false) << "lumaStep is off by default";
    EXPECT_TRUE(levels().empty());
    setSetting("lumaStep", boolean(true));
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true);
    EXPECT_FLOAT_EQ(level(), 0.55f);
    EXPECT_EQ(platform::FileLayer::readFile(std::string(kSettingsFile) + ".unreadable"),
              GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsFileTest,
    ::testing::Values(BadFile{"NotAList", "lumaStep = YES;\n"},
                      BadFile{"MalformedDate", fixture("malformed-date.plist")},
                      BadFile{"TruncatedBinary", binaryList(*stepSettings()).substr(0, 30)},
                      BadFile{"TruncatedXML",
                              platform::PropertyList::serialize(*stepSettings(),
                                                                platform::PropertyList::Format::XML)
                                  .substr(0, 120)},
                      BadFile{"BinaryHeaderAndNothingSound",
                              std::string("bplist00\x00\x01\x02\x03", 12)},
                      BadFile{"TopLevelArray", binaryList(NSArray({boolean(true)}))},
                      BadFile{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A read that fails at the moment of use counts as no file for that use only.
TEST_F(SpringBoardTest, AnUnreadableFileAtAnEventLeavesTheExtensionOnForThatEvent) {
    setSetting("lumaStep", boolean(true));
    boot();
    writeSettingsFile("bplist00 and nothing sound");
    EXPECT_EQ(send(kUp), true);
    writeSettingsFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>enabled</key><false/></dict></plist>\n");
    EXPECT_EQ(send(kUp), false) << "the next read sees the file as it then is";
    EXPECT_EQ(levels().size(), 1u);
}

// Kinds no part of the system writes, in every key at once, at start-up, at a load and at an
// event: they convert as Foundation converts them (a string by its first letter, a container,
// a date or data as false or zero), and SpringBoard goes on.
TEST_F(SpringBoardTest, ValuesOfKindsNoPartWritesStopNothing) {
    auto odd = NSMutableDictionary::dictionary();
    odd->setObjectForKey(string("yes"), "lumaStep");
    auto increment = NSMutableDictionary::dictionary();
    increment->setObjectForKey(real(0.2), "value");
    odd->setObjectForKey(increment, "Increment");
    odd->setObjectForKey(NSDate::dateWithTimeIntervalSinceReferenceDate(10), "forceMode");
    odd->setObjectForKey(std::make_shared<NSArray>(), "enabled");
    odd->setObjectForKey(std::make_shared<NSData>(std::string("\x00\x01\x02", 3)), "alertStyle");
    writeSettingsFile(platform::PropertyList::serialize(*odd, platform::PropertyList::Format::XML));
    boot();
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), false) << "an array in \"enabled\" is false";
    odd->removeObjectForKey("enabled");
    writeSettingsFile(platform::PropertyList::serialize(*odd, platform::PropertyList::Format::XML));
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true) << "\"yes\" turns the step listeners on";
    EXPECT_EQ(levels(), std::vector<float>{0.5f}) << "a dictionary is an increment of zero";
}

struct TypeCase {
    const char* name;
    id increment;
    float expectedLevel;
    friend void PrintTo(const TypeCase& type, std::ostream* out) { *out << type.name; }
};

class WrongTypeTest : public SpringBoardTest, public ::testing::WithParamInterface<TypeCase> {};

// Values of other kinds convert as Foundation converts them: a string by its leading number,
// a container, a date or data as zero.
TEST_P(WrongTypeTest, IncrementConvertsAsFoundationWould) {
    setSetting("lumaStep", string("YES"));
    setSetting("Increment", GetParam().increment);
    boot();
    EXPECT_EQ(send(kUp), true);
    EXPECT_FLOAT_EQ(level(), GetParam().expectedLevel);
}

INSTANTIATE_TEST_SUITE_P(
    Types, WrongTypeTest,
    ::testing::Values(TypeCase{"String", string("0.25 per step"), 0.75f},
                      TypeCase{"Boolean", boolean(true), 1.5f},
                      TypeCase{"Integer", integer(0), 0.5f},
                      TypeCase{"Array", std::make_shared<NSArray>(), 0.5f},
                      TypeCase{"Date", NSDate::dateWithTimeIntervalSinceReferenceDate(10), 0.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// A number stands for a boolean by whether it is zero.
TEST_F(SpringBoardTest, ANumberIsTrueWhenItIsNotZero) {
    setSetting("lumaStep", integer(0));
    boot();
    EXPECT_EQ(send(kUp), false);
    setSetting("lumaStep", integer(7));
    postNotification(kPreferenceChanged);
    EXPECT_EQ(send(kUp), true);
}

enum class TrueByDefault { AutoDismiss, Enabled, Landscape };

struct StoredFalse {
    TrueByDefault key;
    const char* kind;
    id value;
    const char* keyName() const {
        constexpr const char* keys[] = {"autoDismiss", "enabled", "landscape"};
        return keys[static_cast<int>(key)];
    }
    std::string name() const { return std::string(keyName()) + kind; }
    friend void PrintTo(const StoredFalse& stored, std::ostream* out) { *out << stored.name(); }
};

class StoredFalseTest : public OverlayTest, public ::testing::WithParamInterface<StoredFalse> {};

// Each key whose default is true, stored as false in each way a number can say it, is false:
// read from the snapshot (autoDismiss) or from the file at the moment of use (the others).
TEST_P(StoredFalseTest, AKeyStoredFalseIsFalseWhereTheDefaultIsTrue) {
    const auto& stored = GetParam();
    profile.setRelease("8.2");
    setSetting(stored.keyName(), stored.value);
    boot();
    switch (stored.key) {
    case TrueByDefault::AutoDismiss:
        ASSERT_EQ(send(kWindow), true);
        wait(600);
        EXPECT_TRUE(overlayShown()) << "no dismiss timer";
        break;
    case TrueByDefault::Enabled:
        EXPECT_EQ(send(kWindow), false);
        EXPECT_FALSE(overlayShown());
        break;
    case TrueByDefault::Landscape:
        // Vertical mode: 30 points up the screen is a tenth; horizontal would take the 10 across.
        ASSERT_EQ(send(kWindow), true);
        touchDown(100, 300);
        touchMove(110, 270);
        EXPECT_EQ(levels(), std::vector<float>{0.5f + static_cast<float>(-30 / -300.0)});
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, StoredFalseTest, ::testing::ValuesIn([] {
                             std::vector<StoredFalse> cases;
                             for (auto key : {TrueByDefault::AutoDismiss, TrueByDefault::Enabled,
                                              TrueByDefault::Landscape}) {
                                 cases.push_back({key, "Boolean", boolean(false)});
                                 cases.push_back({key, "Integer", integer(0)});
                                 cases.push_back({key, "Real", real(0.0)});
                             }
                             return cases;
                         }()),
                         [](const auto& info) { return info.param.name(); });

TEST_F(SpringBoardTest, StartUpLoadsTheDomainInOneBulkRequestAndWritesNothing) {
    setSetting("lumaStep", boolean(true));
    auto before = platform::FileLayer::readFile(kSettingsFile);
    auto requests = platform::Preferences::readRequests();
    boot();
    // The key list and the values of all those keys: two requests, not one per key.
    EXPECT_EQ(platform::Preferences::readRequests() - requests, 2u);
    EXPECT_EQ(platform::FileLayer::readFile(kSettingsFile), before);
}
