#include <CoreFoundation/CFPreferences.h>
#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Foundation/NSNumber.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

constexpr const char* kFile = "/var/mobile/Library/Preferences/com.example.kept.plist";

class UnreadableFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvio-kept-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        std::filesystem::create_directories(root_ / "var/mobile/Library/Preferences");
        platform::Device::configure(root_, {});
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

// Every writer that replaces a whole list keeps an unreadable file's bytes, and only then.
TEST_F(UnreadableFileTest, AWriterKeepsTheBytesOfAFileThatIsNoReadableList) {
    const std::string aside = std::string(kFile) + ".unreadable";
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
        platform::FileLayer::removeFile(aside);
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kFile, "enabled = YES"));
        write(way);
        EXPECT_EQ(platform::FileLayer::readFile(aside), "enabled = YES") << way;
        ASSERT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kFile)) << way;
        platform::FileLayer::removeFile(aside);
        write(way);
        EXPECT_FALSE(platform::FileLayer::fileExists(aside)) << "a readable list is just replaced";
    }
}

} // namespace
