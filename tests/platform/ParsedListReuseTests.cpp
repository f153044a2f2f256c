// A list read again from unchanged bytes is not parsed again: whatever changed the file between
// two reads, the second sees it, and no reader can change what the others are handed.
#include "support/DeviceRoot.h"
#include <CoreFoundation/CFPreferences.h>
#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::PropertyList::Format;

constexpr const char* kDomain = "com.example.reuse";
constexpr const char* kFile = "/var/mobile/Library/Preferences/com.example.reuse.plist";

// A list with "level" set to the value, among other keys, and a nested array and dictionary.
std::string listBytes(Format format, int64_t level, bool extraKey = false) {
    auto list = NSMutableDictionary::dictionary();
    list->setObjectForKey(NSNumber::numberWithLongLong(level), "level");
    list->setObjectForKey(NSNumber::numberWithBool(true), "landscape");
    list->setObjectForKey(
        std::make_shared<NSArray>(std::vector<id>{NSString::stringWithString("a")}), "array");
    list->setObjectForKey(std::make_shared<NSDictionary>(
                              NSDictionary::Storage{{"inner", NSNumber::numberWithBool(false)}}),
                          "dictionary");
    if (extraKey)
        list->setObjectForKey(NSNumber::numberWithBool(true), "HVDisable-com.example.app");
    return platform::PropertyList::serialize(*list, format);
}

int64_t levelIn(const Ref<NSDictionary>& list) {
    auto level = list ? list->objectForKey("level") : nullptr;
    return level ? level->longLongValue() : -1;
}

class ParsedListReuseTest : public ::testing::TestWithParam<Format> {
  public:
    void SetUp() override { device_.makeFolder("/var/mobile/Library/Preferences").configure(); }

    std::string hostFile(const char* devicePath = kFile) const {
        return platform::FileLayer::hostPath(devicePath)->string();
    }

    void put(const std::string& bytes, const char* devicePath = kFile) {
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(devicePath, bytes));
    }

    // The bytes written over the old ones in the same file, and the file's times put back as
    // they were: nothing but its contents tells the change.
    void overwriteKeepingTimes(const std::string& bytes) {
        const std::string path = hostFile();
        struct stat before = {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
        const struct timespec times[] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    support::DeviceRoot device_{"halvio-reuse"};
};

INSTANTIATE_TEST_SUITE_P(Formats, ParsedListReuseTest,
                         ::testing::Values(Format::Binary, Format::XML), [](const auto& info) {
                             return info.param == Format::Binary ? "Binary" : "XML";
                         });

TEST_P(ParsedListReuseTest, TheSameBytesReadAgainGiveTheDictionaryParsedBefore) {
    put(listBytes(GetParam(), 1));
    auto first = NSDictionary::dictionaryWithContentsOfFile(kFile);
    ASSERT_EQ(levelIn(first), 1);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(kFile), first);
    // Rewritten whole with the same bytes, it is the same list.
    put(listBytes(GetParam(), 1));
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(kFile), first);
}

struct Change {
    const char* name;
    // Changes the file that holds level 1; the level then expected, -1 for no dictionary.
    std::function<void(ParsedListReuseTest&, Format)> make;
    int64_t level;
};

class ParsedListChangeTest : public ParsedListReuseTest {
  public:
    static const std::vector<Change>& changes();
};

const std::vector<Change>& ParsedListChangeTest::changes() {
    static const std::vector<Change> all = {
        {"SameLengthInPlaceWithTimesKept",
         [](ParsedListReuseTest& test, Format format) {
             const auto bytes = listBytes(format, 2);
             ASSERT_EQ(bytes.size(), listBytes(format, 1).size());
             test.overwriteKeepingTimes(bytes);
         },
         2},
        {"ReplacedWithAnotherLength",
         [](ParsedListReuseTest& test, Format format) { test.put(listBytes(format, 3, true)); }, 3},
        {"Removed",
         [](ParsedListReuseTest&, Format) { ASSERT_TRUE(platform::FileLayer::removeFile(kFile)); },
         -1},
        {"Truncated",
         [](ParsedListReuseTest& test, Format format) {
             const auto bytes = listBytes(format, 1);
             test.put(bytes.substr(0, bytes.size() / 2));
         },
         -1},
        {"AnArrayAtTheTop",
         [](ParsedListReuseTest& test, Format format) {
             test.put(platform::PropertyList::serialize(
                 NSArray(std::vector<id>{NSNumber::numberWithInt(1)}), format));
         },
         -1},
        {"ThroughThePreferencesSystem",
         [](ParsedListReuseTest&, Format) {
             CFPreferencesSetValue("level", NSNumber::numberWithInt(4), kDomain,
                                   kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
         },
         4},
        {"AKeyRemovedThroughThePreferencesSystem",
         [](ParsedListReuseTest&, Format) {
             CFPreferencesSetValue("level", nullptr, kDomain, kCFPreferencesCurrentUser,
                                   kCFPreferencesAnyHost);
         },
         -1},
        {"ThroughAMutableCopyWrittenBack",
         [](ParsedListReuseTest&, Format) {
             auto list = NSMutableDictionary::dictionaryWithContentsOfFile(kFile);
             list->setObjectForKey(NSNumber::numberWithInt(5), "level");
             list->writeToFileAtomically(kFile, true);
         },
         5},
    };
    return all;
}

// Each change between two reads, by the file reads and by the domain reads alike, in both
// formats; then the first bytes again, which read as they did at first.
TEST_P(ParsedListChangeTest, AnyChangeBetweenTwoReadsIsSeenAtTheSecond) {
    for (const auto& change : changes()) {
        SCOPED_TRACE(change.name);
        put(listBytes(GetParam(), 1));
        ASSERT_EQ(levelIn(NSDictionary::dictionaryWithContentsOfFile(kFile)), 1);
        ASSERT_EQ(levelIn(CFPreferencesCopyMultiple(nullptr, kDomain, kCFPreferencesCurrentUser,
                                                    kCFPreferencesAnyHost)),
                  1);
        change.make(*this, GetParam());
        EXPECT_EQ(levelIn(NSDictionary::dictionaryWithContentsOfFile(kFile)), change.level);
        EXPECT_EQ(levelIn(NSMutableDictionary::dictionaryWithContentsOfFile(kFile)), change.level);
        auto domainLevel = CFPreferencesCopyValue("level", kDomain, kCFPreferencesCurrentUser,
                                                  kCFPreferencesAnyHost);
        EXPECT_EQ(domainLevel ? domainLevel->longLongValue() : -1, change.level);
        put(listBytes(GetParam(), 1));
        EXPECT_EQ(levelIn(NSDictionary::dictionaryWithContentsOfFile(kFile)), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ParsedListChangeTest,
                         ::testing::Values(Format::Binary, Format::XML), [](const auto& info) {
                             return info.param == Format::Binary ? "Binary" : "XML";
                         });

// A dictionary handed out, or anything inside it, is of no mutable class; a mutable read is a
// copy of its own, and what is done to it reaches no other reader.
TEST_P(ParsedListReuseTest, NoReaderCanChangeWhatAnotherReaderIsHanded) {
    put(listBytes(GetParam(), 1));
    auto list = NSDictionary::dictionaryWithContentsOfFile(kFile);
    ASSERT_TRUE(list);
    EXPECT_FALSE(objc_cast<NSMutableDictionary>(list));
    EXPECT_FALSE(objc_cast<NSMutableArray>(list->objectForKey("array")));
    EXPECT_FALSE(objc_cast<NSMutableDictionary>(list->objectForKey("dictionary")));
    auto domain = CFPreferencesCopyMultiple(nullptr, kDomain, kCFPreferencesCurrentUser,
                                            kCFPreferencesAnyHost);
    auto keys = CFPreferencesCopyKeyList(kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    EXPECT_FALSE(objc_cast<NSMutableDictionary>(domain));
    EXPECT_FALSE(objc_cast<NSMutableDictionary>(CFPreferencesCopyMultiple(
        keys.get(), kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost)));

    auto changed = NSMutableDictionary::dictionaryWithContentsOfFile(kFile);
    ASSERT_TRUE(changed);
    changed->setObjectForKey(NSNumber::numberWithInt(9), "level");
    changed->removeObjectForKey("landscape");
    for (const auto& reread :
         {NSDictionary::dictionaryWithContentsOfFile(kFile),
          Ref<NSDictionary>(NSMutableDictionary::dictionaryWithContentsOfFile(kFile)),
          CFPreferencesCopyMultiple(nullptr, kDomain, kCFPreferencesCurrentUser,
                                    kCFPreferencesAnyHost)}) {
        EXPECT_EQ(levelIn(reread), 1);
        EXPECT_TRUE(reread->objectForKey("landscape"));
    }
    EXPECT_NE(NSMutableDictionary::dictionaryWithContentsOfFile(kFile),
              NSMutableDictionary::dictionaryWithContentsOfFile(kFile));
}

} // namespace

namespace {

// Asked for a list of keys, the domain answers with exactly those of them it holds, whether
// the list names every key it holds in order (when the dictionary read is the answer as it is)
// or only looks like it.
TEST_P(ParsedListReuseTest, CopyMultipleAnswersWithExactlyTheKeysAskedThatTheDomainHolds) {
    auto list = NSMutableDictionary::dictionary();
    for (const char* key : {"a", "b", "c"})
        list->setObjectForKey(NSString::stringWithString(key), key);
    put(platform::PropertyList::serialize(*list, GetParam()));
    struct Asked {
        std::vector<id> keys;
        std::vector<std::string> answered;
    };
    auto name = [](const char* key) -> id { return NSString::stringWithString(key); };
    const Asked cases[] = {
        {{name("a"), name("b"), name("c")}, {"a", "b", "c"}},
        {{name("c"), name("a"), name("b")}, {"a", "b", "c"}},
        {{name("a"), name("a"), name("c")}, {"a", "c"}},
        {{name("a"), name("b"), name("x")}, {"a", "b"}},
        {{name("a"), NSNumber::numberWithInt(1), name("c")}, {"a", "c"}},
        {{name("b")}, {"b"}},
        {{name("a"), name("b"), name("c"), name("d")}, {"a", "b", "c"}},
        {{}, {}},
    };
    for (const auto& asked : cases) {
        auto values =
            CFPreferencesCopyMultiple(std::make_shared<NSArray>(asked.keys).get(), kDomain,
                                      kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
        ASSERT_TRUE(values);
        std::vector<std::string> answered;
        for (const auto& [key, value] : values->entries()) {
            answered.push_back(key);
            EXPECT_TRUE(value->isEqual(*list->objectForKey(key))) << key;
        }
        EXPECT_EQ(answered, asked.answered) << asked.keys.size() << " keys asked";
    }
}

} // namespace
