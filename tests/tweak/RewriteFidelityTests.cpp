/*
 * Checks that a rewrite of a property list keeps everything it did not mean to change. Each
 * parameter is stored alone in a file, a write is provoked, and the result, less the one key the
 * writer set, is serialized again and compared with the original bytes. One test provokes the
 * write through the switch and the settings file, another through a brightness step on iOS 8 and
 * SpringBoard's preference file. The last forks a process that holds a file lock while the iOS 8
 * write runs.
 */
#include "springboard/DeviceFixture.h"

#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Device/SystemLog.h>
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <drivers/Flipswitch.h>

#include <bit>
#include <csignal>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::PropertyList::Format;

// The bit pattern is given whole because the sign and payload of a NaN are part of what must
// survive, and NaNs cannot be compared with ==.
id nan(uint64_t bits) {
    return NSNumber::numberWithDouble(std::bit_cast<double>(bits));
}

// Seconds count from the start of 2001, so -7e10, about 2218 years earlier, falls before year 1.
id date(double seconds) {
    return NSDate::dateWithTimeIntervalSinceReferenceDate(seconds);
}

// One value of every kind a list holds, and the values XML cannot write as they are.
struct Kept {
    const char* name;
    id value;
    // Must differ from the key the writer sets, or withoutKey would remove the kept value too.
    const char* key = "value";
};

std::vector<Kept> keptValues() {
    return {
        {"boolean", NSNumber::numberWithBool(false)},
        {"integer", integer(-42)},
        {"unsigned", NSNumber::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max())},
        {"real", real(0.1)},
        {"real with a fraction", real(789000000.75)},
        {"negative zero", real(-0.0)},
        {"infinity", real(-std::numeric_limits<double>::infinity())},
        {"negative NaN", nan(0xFFF8000000000000)},
        {"NaN with a payload", nan(0x7FF0000000000123)},
        {"string", string("plain & <escaped>\r")},
        {"control character", string("a\x01"
                                     "b")},
        {"data", std::make_shared<NSData>(std::string("\0\xFF", 2))},
        {"date", date(789000000.0)},
        {"date with a fraction", date(789000000.75)},
        {"date before year 1", date(-7e10)},
        {"date after year 9999", date(1e20)},
        {"array", std::make_shared<NSArray>(std::vector<id>{integer(1), string("\x02")})},
        {"dictionary", std::make_shared<NSDictionary>(NSDictionary::Storage{{"k", real(0.3)}})},
        {"key with a control character", boolean(true), "\x01"},
    };
}

// The value as a binary list, which can hold them all.
std::string binaryFileOf(const Kept& kept) {
    auto file = NSMutableDictionary::dictionary();
    file->setObjectForKey(kept.value, kept.key);
    return platform::PropertyList::serialize(*file, Format::Binary);
}

// The file read back without the key the writer set, in a form that shows every bit.
std::string withoutKey(const std::string& path, const char* key) {
    auto file = NSMutableDictionary::dictionaryWithContentsOfFile(path);
    // This text cannot equal a binary list, so a file that fails to load shows up as a failed
    // comparison instead of a null dereference.
    if (!file)
        return "unreadable";
    // One entry should remain, so dictionary order cannot alter the bytes, while any further key
    // the writer added makes them differ.
    file->removeObjectForKey(key);
    return platform::PropertyList::serialize(*file, Format::Binary);
}

void PrintTo(const Kept& kept, std::ostream* out) {
    *out << kept.name;
}

class RewriteFidelityTest : public SpringBoardTest, public ::testing::WithParamInterface<Kept> {};

TEST_P(RewriteFidelityTest, TheSwitchsRewriteGivesBackEveryValueBitForBit) {
    const std::string bytes = binaryFileOf(GetParam());
    writeSettingsFile(bytes);
    boot();
    ASSERT_EQ(platform::Flipswitch::shared().loadSwitches(),
              std::vector<std::string>{"com.tovalde.lumastep"});
    ASSERT_TRUE(platform::Flipswitch::shared().applyStateForSwitchIdentifier(
        FSSwitchStateOff, "com.tovalde.lumastep"));
    settle();
    EXPECT_EQ(withoutKey(kSettingsFile, "enabled"), bytes);
    // The comparison above drops "enabled", so its new value needs a check of its own.
    EXPECT_FALSE(settingsFile()->objectForKey("enabled")->boolValue());
}

TEST_P(RewriteFidelityTest, TheIOS8BacklightWriteGivesBackEveryValueBitForBit) {
    profile.setRelease("8.2");
    // Without this the step key is not handled, and no backlight level would be written.
    setSetting("lumaStep", boolean(true));
    const std::string bytes = binaryFileOf(GetParam());
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kSpringBoardPreferences, bytes));
    boot();
    EXPECT_EQ(send(kUp), true);
    EXPECT_EQ(withoutKey(kSpringBoardPreferences, "SBBacklightLevel2"), bytes);
}

// SpringBoard is the only writer of its own preference file while it runs, so the iOS 8 write
// takes no lock: a writer of another file stalled while holding the folder's lock neither
// delays it nor makes it give anything up.
TEST_F(SpringBoardTest, TheIOS8BacklightWriteWaitsForNoLock) {
    profile.setRelease("8.2");
    setSetting("lumaStep", boolean(true));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    // The child holds the lock for as long as it pauses, until it is killed, and never returns
    // into the test framework.
    if (holder == 0) {
        platform::FileLock lock("/var/mobile/Library/Preferences/com.example.other.plist");
        [[maybe_unused]] auto written = ::write(ready[1], lock.held() ? "y" : "n", 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    // Blocks until the child has tried for the lock, so boot and the write happen while it is
    // held.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    boot();
    EXPECT_EQ(send(kUp), true);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Checked only after the child is killed and reaped, so a failure here leaves no process
    // behind.
    ASSERT_EQ(held, 'y');
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kSpringBoardPreferences);
    ASSERT_TRUE(stored && stored->objectForKey("SBBacklightLevel2"));
    const auto log = platform::FileLayer::readFile(platform::SystemLog::path).value_or("");
    EXPECT_EQ(log.find("gave up waiting"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Values, RewriteFidelityTest, ::testing::ValuesIn(keptValues()),
                         [](const auto& info) {
                             std::string name;
                             // Test names may hold only letters, digits and underscores: "real
                             // with a fraction" becomes "real_with_a_fraction". Names must stay
                             // distinct after this replacement.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
