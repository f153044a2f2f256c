#include "device/HalvioRun.h"

#include <script/ScriptLine.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// What a loaded library prints is the device's console: shown on halvio's standard error with
// the process's name, kept in the device log, and never taken for an answer.
TEST(ConsoleTest, WhatATweakPrintsShowsAsTheConsoleAndTheRunGoesOn) {
    HalvioRun run("activator send test.print\nstate brightness\nsay the run went on\n");
    ASSERT_EQ(run.finish(), 0) << run.err();
    for (const std::string line :
         {"SpringBoard: the test tweak is loaded", "SpringBoard: printed by a listener",
          "SpringBoard: and said on standard error"}) {
        EXPECT_TRUE(contains(run.err(), line + "\n")) << line << " is not in\n" << run.err();
        EXPECT_TRUE(contains(run.deviceLog(), line + "\n")) << line << " is not in the log";
        EXPECT_FALSE(contains(run.out(), line.substr(13))) << "the console is on standard output";
    }
    EXPECT_TRUE(contains(run.out(), "handled\n$ state brightness\n0.5\n")) << run.out();
    EXPECT_TRUE(contains(run.out(), "the run went on"));
}

TEST(ConsoleTest, MoreOutputThanAPipeHoldsDoesNotStallTheDevice) {
    HalvioRun run("activator send test.flood\nsay the run went on\n");
    ASSERT_EQ(run.finish(), 0) << run.err().substr(0, 2000);
    EXPECT_TRUE(contains(run.err(), "SpringBoard: line 4999 of a flood"));
    EXPECT_TRUE(contains(run.err(), "SpringBoard: the flood is over\n"));
    EXPECT_TRUE(contains(run.out(), "the run went on"));
}

// A host that does not answer within the request time limit is killed, and the run ends with
// exit 2 naming the process and the request, whether it spins or sleeps in the kernel.
class HungHostTest : public ::testing::TestWithParam<const char*> {};

TEST_P(HungHostTest, EndsTheRunWithExit2NamingTheProcessAndTheRequest) {
    const std::string listener = GetParam();
    HalvioRun run("activator send " + listener + "\nsay the run went on\n",
                  {"--request-timeout", "3"});
    EXPECT_EQ(run.finish(), 2);
    EXPECT_TRUE(contains(run.err(), "test.halvio:4: SpringBoard hung: no answer to "
                                    "{\"cmd\":\"activator.send\",\"name\":\"" +
                                        listener + "\"} within 3 s; it was killed\n"))
        << run.err();
    EXPECT_FALSE(contains(run.out(), "the run went on"));
}

INSTANTIATE_TEST_SUITE_P(Hosts, HungHostTest, ::testing::Values("test.spin", "test.block"),
                         [](const auto& info) {
                             return std::string(info.param) == "test.spin" ? "Spinning"
                                                                           : "BlockedInTheKernel";
                         });

// halvio killed outright, with no chance to stop its processes: they die with it.
TEST(HostLifetimeTest, AHostBlockedInTheKernelDiesWithTheHalvioThatStartedIt) {
    HalvioRun run("activator send test.block\n", {"--request-timeout", "600"});
    auto pid = run.waitForErrorLine("SpringBoard: blocked in process ");
    ASSERT_TRUE(pid) << run.err();
    const pid_t host = std::stoi(*pid);
    run.kill();
    run.finish();
    EXPECT_TRUE(processEnds(host)) << "SpringBoard, process " << host << ", outlived halvio";
}

// An exception thrown in a tweak's listener fails that request with its text; the host answers.
TEST(HostLifetimeTest, AnExceptionInATweakFailsTheRequestWithItsText) {
    HalvioRun run("activator send test.throw\n");
    EXPECT_EQ(run.finish(), 2);
    EXPECT_TRUE(
        contains(run.err(), "test.halvio:4: the request failed: out of memory (std::bad_alloc)\n"))
        << run.err();
    EXPECT_FALSE(contains(run.err(), "died")) << run.err();
}

// What the device itself has to say, such as a file kept aside, goes to the device's log and not
// into SpringBoard's output; `log` shows it. A list in an encoding the reader does not take is
// refused at each read without a word anywhere.
TEST(DeviceLogTest, TheDevicesOwnMessagesGoToTheLogWhichLogShows) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("halvio-log-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "garbage.plist") << "enabled = YES";
    std::ofstream(folder / "encoding.plist")
        << "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><plist version=\"1.0\"><dict><key>a</key>"
           "<string>\xFF\xFE\x80\x81</string></dict></plist>";
    const std::string settings = "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
    HalvioRun run("file put " + settings + " " +
                  sim::quoteScriptWord((folder / "garbage.plist").string()) +
                  "\nswitch set on\nfile put " + settings + " " +
                  sim::quoteScriptWord((folder / "encoding.plist").string()) +
                  "\nactivator send com.tovalde.halviopro\nlog\n");
    const int exit = run.finish();
    std::filesystem::remove_all(folder);
    ASSERT_EQ(exit, 0) << run.err();
    const std::string kept = "SpringBoard: writeToFile: " + settings +
                             " is not a property list of a dictionary; kept as " + settings +
                             ".unreadable\n";
    EXPECT_FALSE(contains(run.err(), kept.substr(13))) << run.err();
    EXPECT_TRUE(contains(run.deviceLog(), kept)) << run.deviceLog();
    EXPECT_TRUE(contains(run.out(), "$ log\n")) << run.out();
    EXPECT_TRUE(contains(run.out().substr(run.out().find("$ log\n")), kept)) << run.out();
    EXPECT_FALSE(contains(run.err(), "EUC-JP")) << run.err();
}
