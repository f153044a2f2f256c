#include <support/Spawner.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using sim::ChildDescriptors;
using sim::Spawner;
using namespace std::chrono_literals;

// What a child printed on each stream, and how it ended.
struct Printed {
    std::string output, error;
    Spawner::Ending ending;
};

Printed runShell(const std::string& script, ChildDescriptors descriptors = {},
                 Spawner::Run how = {}) {
    Printed printed;
    how.onOutput = [&](int stream, std::string_view bytes) {
        (stream == 1 ? printed.output : printed.error).append(bytes);
    };
    auto ran = Spawner::run({{"/bin/sh", "-c", script}, false, descriptors}, how);
    EXPECT_TRUE(ran) << (ran ? "" : ran.error());
    if (ran)
        printed.ending = *ran;
    return printed;
}

constexpr int kPipe = ChildDescriptors::kPipe;
constexpr int kNull = ChildDescriptors::kNull;
constexpr int kOutput = ChildDescriptors::kOutput;

// Each stream goes where it is told: its own pipe, the output's, or nowhere; standard input
// is /dev/null unless told otherwise.
TEST(SpawnerTest, StreamsGoWhereTheyAreTold) {
    struct Case {
        const char* name;
        int output, error;
        const char* printed;
        const char* printedOnError;
    } cases[] = {
        {"each its own pipe", kPipe, kPipe, "out\nin:\n", "err\n"},
        {"error with output", kPipe, kOutput, "out\nerr\nin:\n", ""},
        {"output dropped", kNull, kPipe, "", "err\n"},
        {"error dropped", kPipe, kNull, "out\nin:\n", ""},
    };
    for (const auto& one : cases) {
        auto printed = runShell("echo out; echo err >&2; read line; echo in:$line",
                                {kNull, one.output, one.error});
        EXPECT_EQ(printed.output, one.printed) << one.name;
        EXPECT_EQ(printed.error, one.printedOnError) << one.name;
        EXPECT_EQ(printed.ending.status.exitCode, 0) << one.name;
    }
}

// How a child ended is its exit code or the signal that ended it, never both, told in words
// and as a shell's number; a program that cannot be run says why and exits as a shell's child.
TEST(SpawnerTest, TellsAnExitFromASignal) {
    struct Case {
        const char* script;
        std::optional<int> exitCode;
        int signal;
        const char* text;
        int shellCode;
    } cases[] = {
        {"exit 0", 0, 0, "exited with status 0", 0},
        {"exit 3", 3, 0, "exited with status 3", 3},
        {"kill -KILL $$", std::nullopt, SIGKILL, "killed by signal 9", 137},
        {"kill -SEGV $$", std::nullopt, SIGSEGV, "killed by signal 11", 139},
    };
    for (const auto& one : cases) {
        auto status = runShell(one.script).ending.status;
        EXPECT_EQ(status.exitCode, one.exitCode) << one.script;
        EXPECT_EQ(status.signal, one.signal) << one.script;
        EXPECT_EQ(status.text(), one.text) << one.script;
        EXPECT_EQ(status.shellCode(), one.shellCode) << one.script;
    }
    Printed missing;
    Spawner::Run how;
    how.onOutput = [&](int, std::string_view bytes) { missing.error.append(bytes); };
    auto ran =
        Spawner::run({{"/no/such/program"}, false, {kNull, kNull, kPipe}, "cannot run it\n"}, how);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->execError, ENOENT);
    EXPECT_EQ(ran->status.exitCode, 127);
    EXPECT_EQ(missing.error, "cannot run it\n");
    auto searched = Spawner::run({{"sh", "-c", "exit 4"}, true, {}}, {});
    ASSERT_TRUE(searched);
    EXPECT_EQ(searched->execError, 0);
    EXPECT_EQ(searched->status.exitCode, 4);
}

// Past its deadline a child is told to stop, and killed when it does not within the grace;
// a child told to stop through the stop descriptor is waited for to its end.
TEST(SpawnerTest, StopsAChildPastItsDeadlineOrWhenToldTo) {
    struct Case {
        const char* script;
        int signal;
    } cases[] = {
        {"exec sleep 30", SIGTERM},
        {"trap '' TERM; exec sleep 30", SIGKILL},
    };
    for (const auto& one : cases) {
        Spawner::Run how;
        how.deadline = Spawner::Clock::now() + 200ms;
        how.grace = 300ms;
        auto ending = runShell(one.script, {}, how).ending;
        EXPECT_TRUE(ending.overTime) << one.script;
        EXPECT_FALSE(ending.status.exitCode) << one.script;
        EXPECT_EQ(ending.status.signal, one.signal) << one.script;
    }
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    Spawner::Run how;
    how.stop = stop[0];
    auto ending = runShell("echo started; exec sleep 30", {kNull, kPipe, kPipe}, how);
    EXPECT_TRUE(ending.ending.stopped);
    EXPECT_FALSE(ending.ending.overTime);
    EXPECT_EQ(ending.ending.status.signal, SIGTERM);
    ::close(stop[0]);
    ::close(stop[1]);
}

// A child dies with the thread that started it, even one that waits for nothing.
TEST(SpawnerTest, DiesWithTheThreadThatStartedIt) {
    pid_t child = -1;
    std::thread([&] {
        auto started = Spawner::start({{"/bin/sleep", "30"}, false, {}});
        ASSERT_TRUE(started);
        child = started->pid;
    }).join();
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

// A child has the descriptors it is given and no others, not even those the parent opened
// without close-on-exec; descriptors are placed whichever numbers they had, even when each is
// at the number the other goes to.
TEST(SpawnerTest, GivesAChildOnlyTheDescriptorsItIsGiven) {
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // ls itself reads the folder on the lowest number free.
    auto listed = runShell("exec ls /proc/self/fd", {kNull, kPipe, kPipe});
    EXPECT_EQ(listed.output, "0\n1\n2\n3\n");
    ::close(leaked);

    int first[2], second[2];
    ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
    // The write ends at 40 and 41, each placed at the other's number.
    ASSERT_EQ(::dup3(first[1], 40, O_CLOEXEC), 40);
    ASSERT_EQ(::dup3(second[1], 41, O_CLOEXEC), 41);
    ::close(first[1]);
    ::close(second[1]);
    ChildDescriptors swapped = {
        kNull, ChildDescriptors::kInherit, ChildDescriptors::kInherit, {{40, 41}, {41, 40}}};
    auto ran =
        Spawner::run({{"/bin/bash", "-c", "echo to40 >&40; echo to41 >&41"}, false, swapped}, {});
    ::close(40);
    ::close(41);
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->status.exitCode, 0);
    char bytes[64] = {};
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(::read(first[0], bytes, sizeof bytes))),
              "to41\n");
    EXPECT_EQ(std::string(bytes, static_cast<std::size_t>(::read(second[0], bytes, sizeof bytes))),
              "to40\n");
    ::close(first[0]);
    ::close(second[0]);
}

} // namespace
