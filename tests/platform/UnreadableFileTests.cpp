/*
 * Replaces a preferences file that holds no property list in two ways, a dictionary's atomic write
 * and a CFPreferences set, and checks that the old bytes are set aside beside it. Both tests write
 * and read through FileLayer with device paths inside the root that SetUp prepares. The second
 * test also reads the device's log back as a file, so the order of its writes decides both the
 * numbered names and the log lines.
 */
#include "support/DeviceRoot.h"
#include <CoreFoundation/CFPreferences.h>
#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Device/SystemLog.h>
#include <Foundation/NSNumber.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kFile = "/var/mobile/Library/Preferences/com.example.kept.plist";

class UnreadableFileTest : public ::testing::Test {
  protected:
    void SetUp() override { device_.makeFolder("/var/mobile/Library/Preferences").configure(); }

    support::DeviceRoot device_{"halvio-kept"};
    // Initialised from device_, so it has to stay declared after it: members are built in order of
    // declaration.
    const std::filesystem::path root_ = device_.path();
};

// Every writer that replaces a whole list keeps an unreadable file's bytes, and only then.
TEST_F(UnreadableFileTest, AWriterKeepsTheBytesOfAFileThatIsNoReadableList) {
    const std::string aside = std::string(kFile) + ".unreadable";
    // Way 0 names the file itself. Way 1 names only the domain, which for this user and any host
    // has to end up in the same kFile for the checks below to hold.
    auto write = [](int way) {
        if (way == 0) {
            auto list = NSMutableDictionary::dictionary();
            list->setObjectForKey(NSNumber::numberWithBool(true), "enabled");
            list->writeToFileAtomically(kFile, true);
        } else {
            CFPreferencesSetValue("enabled", NSNumber::numberWithBool(true), "com.example.kept",
                                  kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
        }
    };
    for (int way : {0, 1}) {
        // Removing must succeed when nothing is there too, as in the first round.
        ASSERT_TRUE(platform::FileLayer::removeFile(aside));
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kFile, "enabled = YES"));
        write(way);
        EXPECT_EQ(platform::FileLayer::readFile(aside), "enabled = YES") << way;
        // The second write needs a readable list in place, or it would rightly set bytes aside
        // again.
        ASSERT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kFile)) << way;
        ASSERT_TRUE(platform::FileLayer::removeFile(aside));
        write(way);
        EXPECT_FALSE(platform::FileLayer::fileExists(aside)) << "a readable list is just replaced";
    }
}

// Each unreadable file a writer replaces is kept under a name of its own, so that a later one
// never replaces an earlier copy; bytes kept already are not kept twice. What happened is told
// in the device's log, and nothing reaches the process's own output.
TEST_F(UnreadableFileTest, EachUnreadableFileIsKeptUnderANameOfItsOwnAndTheLogSaysWhere) {
    platform::SystemLog::setProcessName("writer");
    // A failed ASSERT inside the lambda leaves only the lambda, and the test goes on.
    auto replaceWith = [](const std::string& bytes) {
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kFile, bytes));
        auto list = NSMutableDictionary::dictionary();
        list->setObjectForKey(NSNumber::numberWithBool(true), "enabled");
        list->writeToFileAtomically(kFile, true);
    };
    ::testing::internal::CaptureStderr();
    replaceWith("first");
    replaceWith("second");
    // These bytes are already in the first copy, so four writes leave three copies and "third"
    // gets the number 3.
    replaceWith("first");
    replaceWith("third");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const std::string file = kFile;
    EXPECT_EQ(platform::FileLayer::readFile(file + ".unreadable"), "first");
    EXPECT_EQ(platform::FileLayer::readFile(file + ".unreadable.2"), "second");
    EXPECT_EQ(platform::FileLayer::readFile(file + ".unreadable.3"), "third");
    EXPECT_FALSE(platform::FileLayer::fileExists(file + ".unreadable.4"));
    const std::string said = "writer: writeToFile: " + file +
                             " is not a property list of a "
                             "dictionary; ";
    EXPECT_EQ(platform::FileLayer::readFile(platform::SystemLog::path),
              said + "kept as " + file + ".unreadable\n" + said + "kept as " + file +
                  ".unreadable.2\n" + said + "already kept as " + file + ".unreadable\n" + said +
                  "kept as " + file + ".unreadable.3\n");
}

} // namespace
