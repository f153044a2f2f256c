#include "stress/StressFixture.h"

#include <CoreFoundation/CFPreferences.h>
#include <Device/DarwinNotifications.h>
#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/PropertyList.h>
#include <drivers/Flipswitch.h>

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace {

constexpr const char* kSwitch = "com.tovalde.lumastep";
constexpr int kProcessesPerKind = 4;
constexpr int kWritesPerProcess = 200;
constexpr int kReaders = 3;
// Readers stop when the writers are done, or at this bound should a writer hang.
constexpr auto kReaderBound = std::chrono::seconds(60);

enum class Writer { Pane, Defaults, Switch };

// The switch rewrites the whole file, the writer that can lose the others' keys, so it runs in
// as many processes as the other two kinds together.
int processesOf(Writer kind) {
    return kind == Writer::Switch ? 2 * kProcessesPerKind : kProcessesPerKind;
}

std::string keyOf(const char* kind, int process, int write) {
    return std::string(kind) + "-" + std::to_string(process) + "-" + std::to_string(write);
}

// The pane's write: one key through the preferences system.
void paneWrite(int process, int write) {
    CFPreferencesSetValue(keyOf("pane", process, write), NSNumber::numberWithInt(write),
                          StressTest::kDomain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
}

// The settings controller's write: one boolean through the user-defaults suite.
void defaultsWrite(int process, int write) {
    NSUserDefaults::initWithSuiteName(StressTest::kDomain)
        ->setBoolForKey(true, keyOf("defaults", process, write));
}

// The switch itself, through Flipswitch: a whole-file rewrite that only ever sets "enabled",
// so its own writes cannot be told apart; what it must not do is drop the others' keys.
void switchWrite(int, int write) {
    platform::Flipswitch::shared().applyStateForSwitchIdentifier(
        write % 2 ? FSSwitchStateOn : FSSwitchStateOff, kSwitch);
}

struct Board {
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::array<std::atomic<long>, kReaders> reads{};
    std::array<std::atomic<long>, kReaders> tornReads{};
};

void waitFor(const std::atomic<bool>& flag) {
    while (!flag.load())
        std::this_thread::yield();
}

int runWriter(Board& board, Writer kind, int process) {
    waitFor(board.go);
    for (int write = 0; write < kWritesPerProcess; ++write) {
        switch (kind) {
        case Writer::Pane:
            paneWrite(process, write);
            break;
        case Writer::Defaults:
            defaultsWrite(process, write);
            break;
        case Writer::Switch:
            switchWrite(process, write);
            break;
        }
    }
    return 0;
}

int runReader(Board& board, int reader) {
    waitFor(board.go);
    auto deadline = std::chrono::steady_clock::now() + kReaderBound;
    while (!board.stop.load() && std::chrono::steady_clock::now() < deadline) {
        if (!NSDictionary::dictionaryWithContentsOfFile(StressTest::kSettingsFile))
            ++board.tornReads[reader];
        ++board.reads[reader];
    }
    return 0;
}

// The writes of one kind missing from the file.
int missing(const NSDictionary& file, const char* kind, bool numbered) {
    int lost = 0;
    for (int process = 0; process < kProcessesPerKind; ++process)
        for (int write = 0; write < kWritesPerProcess; ++write) {
            auto value = file.objectForKey(keyOf(kind, process, write));
            bool present = value && (numbered ? value->intValue() == write : value->boolValue());
            lost += present ? 0 : 1;
        }
    return lost;
}

class ConcurrentWriterTest : public StressTest {
  protected:
    void SetUp() override {
        StressTest::SetUp();
        ASSERT_EQ(platform::Flipswitch::shared().loadSwitches(), std::vector<std::string>{kSwitch});
    }
};

TEST_F(ConcurrentWriterTest, EveryReadParsesAndEveryWriteOfEveryWriterKindIsKept) {
    // The file exists before the run, so any read that fails to parse is a torn one.
    CFPreferencesSetValue("seed", NSNumber::numberWithBool(true), kDomain,
                          kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    Board* board = makeShared<Board>();
    ASSERT_NE(board, nullptr);
    std::vector<pid_t> writers, readers;
    for (Writer kind : {Writer::Pane, Writer::Defaults, Writer::Switch})
        for (int process = 0; process < processesOf(kind); ++process)
            writers.push_back(forkChild([=] { return runWriter(*board, kind, process); }));
    for (int reader = 0; reader < kReaders; ++reader)
        readers.push_back(forkChild([=] { return runReader(*board, reader); }));
    board->go = true;
    for (pid_t writer : writers)
        EXPECT_EQ(waitForChild(writer), 0);
    board->stop = true;
    for (pid_t reader : readers)
        EXPECT_EQ(waitForChild(reader), 0);

    for (int reader = 0; reader < kReaders; ++reader) {
        EXPECT_GT(board->reads[reader].load(), 0);
        EXPECT_EQ(board->tornReads[reader].load(), 0) << "reader " << reader;
    }
    auto file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(file);
    // A write is lost only where a lock wait was given up, which the device's log tells.
    const std::string log = deviceLog();
    EXPECT_EQ(missing(*file, "pane", true), 0) << log;
    EXPECT_EQ(missing(*file, "defaults", false), 0) << log;
    EXPECT_TRUE(file->objectForKey("enabled"));
    EXPECT_TRUE(file->objectForKey("seed"));
}

// The pane redraws on the switch's notification, and a pane write made on hearing it is one a
// whole-file rewrite could lose. The switch posts before it reads and rewrites, so the write has
// landed when it reads and is kept.
TEST_F(ConcurrentWriterTest, APaneWriteMadeOnHearingTheSwitchIsKept) {
    CFPreferencesSetValue("autoDismiss", NSNumber::numberWithBool(false), kDomain,
                          kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    // The pane process is started beforehand, so that it shares nothing the switch holds, and
    // told to write when the switch posts.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t pane = forkChild([&] {
        char go = 0;
        ::close(start[1]);
        if (::read(start[0], &go, 1) != 1)
            return 1;
        CFPreferencesSetValue("landscape", NSNumber::numberWithBool(false), kDomain,
                              kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
        return 0;
    });
    ASSERT_GT(pane, 0);
    ::close(start[0]);
    int paneStatus = 0;
    bool paneEnded = false;
    platform::DarwinNotifications::setTransport([&](const std::string&) {
        EXPECT_EQ(::write(start[1], "w", 1), 1);
        // Nothing holds the pane off at the post; it is given all the time a loaded machine may
        // need, and then the switch goes on.
        paneEnded = childEndsWithin(pane, std::chrono::seconds(30), paneStatus);
    });
    ASSERT_TRUE(
        platform::Flipswitch::shared().applyStateForSwitchIdentifier(FSSwitchStateOff, kSwitch));
    platform::DarwinNotifications::setTransport(nullptr);
    ::close(start[1]);
    ASSERT_TRUE(paneEnded);
    EXPECT_TRUE(WIFEXITED(paneStatus) && WEXITSTATUS(paneStatus) == 0);

    auto file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->objectForKey("enabled"));
    EXPECT_FALSE(file->objectForKey("enabled")->boolValue());
    EXPECT_TRUE(file->objectForKey("autoDismiss"));
    EXPECT_TRUE(file->objectForKey("landscape")) << "the pane's change is kept";
}

// A preferences write in progress holds the file's turn, here taken by this process, which
// keeps running as a writer does. The switch waits for the turn instead of reading the file
// before that write lands, so its rewrite keeps the change.
TEST_F(ConcurrentWriterTest, TheSwitchWaitsForAPreferencesWriteInProgressAndKeepsIt) {
    CFPreferencesSetValue("autoDismiss", NSNumber::numberWithBool(false), kDomain,
                          kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    const auto before = platform::FileLayer::readFile(kSettingsFile);
    ASSERT_TRUE(before);
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t switcher = forkChild([&] {
        char go = 0;
        ::close(start[1]);
        if (::read(start[0], &go, 1) != 1)
            return 1;
        return platform::Flipswitch::shared().applyStateForSwitchIdentifier(FSSwitchStateOff,
                                                                            kSwitch)
                   ? 0
                   : 1;
    });
    ASSERT_GT(switcher, 0);
    ::close(start[0]);
    {
        platform::FileLock turn(kSettingsFile);
        ASSERT_TRUE(turn.held());
        ASSERT_EQ(::write(start[1], "g", 1), 1);
        // Held by a process that runs, the turn is waited for well beyond this; an uncoordinated
        // rewrite would land within it.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        bool unchanged = true;
        while (unchanged && std::chrono::steady_clock::now() < until)
            unchanged = platform::FileLayer::readFile(kSettingsFile) == before;
        EXPECT_TRUE(unchanged) << "the switch rewrote the file while a write held its turn";
        auto written = NSMutableDictionary::dictionaryWithContentsOfFile(kSettingsFile);
        ASSERT_TRUE(written);
        written->setObjectForKey(NSNumber::numberWithBool(false), "landscape");
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(
            kSettingsFile,
            platform::PropertyList::serialize(*written, platform::PropertyList::Format::Binary)));
    }
    ::close(start[1]);
    EXPECT_EQ(waitForChild(switcher), 0);

    auto file = NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->objectForKey("enabled"));
    EXPECT_FALSE(file->objectForKey("enabled")->boolValue());
    EXPECT_TRUE(file->objectForKey("autoDismiss"));
    EXPECT_TRUE(file->objectForKey("landscape")) << "the write that held the turn is kept";
}

} // namespace
