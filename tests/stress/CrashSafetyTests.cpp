#include "stress/StressFixture.h"

#include <Device/FileLayer.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kFile = "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
constexpr const char* kFolder = "var/mobile/Library/Preferences";
constexpr int kKills = 60;
// Large enough that a write spends most of its time with its temporary file on disk.
constexpr int kEntries = 20000;

// One whole state of the file: every entry holds the state's number, so a mix of two states,
// or a cut-off one, is told from either.
std::string stateBytes(int state, platform::PropertyList::Format format) {
    auto list = NSMutableDictionary::dictionary();
    for (int entry = 0; entry < kEntries; ++entry)
        list->setObjectForKey(NSNumber::numberWithInt(state), "entry-" + std::to_string(entry));
    list->setObjectForKey(NSNumber::numberWithInt(state), "state");
    return platform::PropertyList::serialize(*list, format);
}

// The state the file holds whole, or -1.
int wholeState(const NSDictionary* file) {
    if (!file || file->count() != kEntries + 1 || !file->objectForKey("state"))
        return -1;
    int state = file->objectForKey("state")->intValue();
    for (const auto& [key, value] : file->entries())
        if (value->intValue() != state)
            return -1;
    return state;
}

std::vector<std::string> temporariesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        auto name = entry.path().filename().string();
        if (name.starts_with(".com.tovalde.halviopro.plist."))
            names.push_back(name);
    }
    return names;
}

void age(const fs::path& file, int seconds) {
    struct stat status = {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    struct timespec times[2] = {{status.st_mtim.tv_sec - seconds, 0},
                                {status.st_mtim.tv_sec - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class CrashSafetyTest : public StressTest {};

TEST_F(CrashSafetyTest, AWriterKilledAtAnyMomentLeavesTheOldFileOrTheNewOneWhole) {
    // The two states written alternately, in both formats the readers meet.
    const std::string states[] = {stateBytes(1, platform::PropertyList::Format::Binary),
                                  stateBytes(2, platform::PropertyList::Format::XML)};
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(
        kFile, stateBytes(0, platform::PropertyList::Format::XML)));
    std::mt19937 random(20260101);
    std::uniform_int_distribution<int> moment(0, 4000);
    for (int kill = 0; kill < kKills; ++kill) {
        pid_t writer = forkChild([&] {
            for (int write = 0; write < 1000; ++write)
                static_cast<void>(
                    platform::FileLayer::writeFileAtomically(kFile, states[write % 2]));
            return 0;
        });
        ASSERT_GT(writer, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(writer, SIGKILL);
        ASSERT_EQ(waitForChild(writer), -1);
        int state = wholeState(NSDictionary::dictionaryWithContentsOfFile(kFile).get());
        ASSERT_GE(state, 0) << "after kill " << kill;
    }

    // The killed writers' temporary files go at the next write once they are a few seconds old;
    // they are aged here rather than waited for.
    auto left = temporariesIn(root / kFolder);
    EXPECT_FALSE(left.empty()) << "no kill came mid-write, so nothing was left to clean";
    for (const auto& name : left)
        age(root / kFolder / name, 60);
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kFile, states[0]));
    EXPECT_EQ(temporariesIn(root / kFolder), std::vector<std::string>{});
    EXPECT_EQ(wholeState(NSDictionary::dictionaryWithContentsOfFile(kFile).get()), 1);
}

// Which temporary files a write clears away: only its own target's, only when no live writer
// holds them, and only once they have stood for a few seconds.
struct Leftover {
    const char* name;
    const char* file;
    bool heldByAWriter;
    int ageSeconds;
    bool removed;
};

void PrintTo(const Leftover& leftover, std::ostream* out) {
    *out << leftover.name;
}

class LeftoverTest : public StressTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(LeftoverTest, AWriteRemovesOnlyStaleTemporariesOfItsTarget) {
    const auto& leftover = GetParam();
    const std::string list = stateBytes(3, platform::PropertyList::Format::XML);
    fs::path temporary = root / kFolder / leftover.file;
    std::ofstream(temporary) << "half a list" << std::flush;
    int holder = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    if (leftover.heldByAWriter) {
        ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    }
    if (leftover.ageSeconds > 0)
        age(temporary, leftover.ageSeconds);

    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kFile, list));
    ::close(holder);
    EXPECT_EQ(!fs::exists(temporary), leftover.removed);
    EXPECT_EQ(wholeState(NSDictionary::dictionaryWithContentsOfFile(kFile).get()), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Temporaries, LeftoverTest,
    ::testing::Values(
        Leftover{"ADeadWritersOldFile", ".com.tovalde.halviopro.plist.Ab12Cd", false, 60, true},
        // Made this instant and not yet locked, as a live writer's is between its making and its
        // lock: unheld, yet no older than the time this test takes.
        Leftover{"AFileAWriterHasJustMade", ".com.tovalde.halviopro.plist.Ab12Cd", false, 0, false},
        Leftover{"ALiveWritersOldFile", ".com.tovalde.halviopro.plist.Ab12Cd", true, 60, false},
        Leftover{"AnotherTargetsFile", ".com.apple.springboard.plist.Ab12Cd", false, 60, false},
        Leftover{"ALongerName", ".com.tovalde.halviopro.plist.Ab12Cd.keep", false, 60, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
