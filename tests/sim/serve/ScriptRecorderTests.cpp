#include <serve/ScriptRecorder.h>

#include <gtest/gtest.h>

#include <charconv>
#include <random>

namespace {

using sim::serve::ScriptRecorder;

double parsed(const std::string& word) {
    double value = -1;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    EXPECT_TRUE(error == std::errc() && end == word.data() + word.size()) << word;
    return value;
}

// A replay's clock adds each wait to where it stands, in binary floating point: the word must
// bring it to the recorded time exactly, from any time at all.
TEST(ScriptRecorderTest, AWaitBringsTheClockToTheRecordedTimeExactly) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> time(0, 100000), gap(1e-9, 1000);
    for (int i = 0; i < 20000; ++i) {
        double from = i % 3 == 0 ? std::round(time(random) * 1000) / 1000 : time(random);
        double to = from + gap(random);
        std::string word = ScriptRecorder::waitWord(from, to);
        ASSERT_EQ(from + parsed(word), to) << from << " + " << word;
    }
}

// The live clock keeps to the recording's time plus whole milliseconds; its waits read so.
TEST(ScriptRecorderTest, WholeMillisecondsReadAsSuch) {
    const struct {
        double from;
        int milliseconds;
        const char* word;
    } cases[] = {{0, 1065, "1.065"},
                 {1.065, 187, "0.187"},
                 {0.1 + 0.2, 95, "0.095"},
                 {12345.678, 1, "0.001"},
                 {3, 60000, "60"}};
    for (const auto& c : cases)
        EXPECT_EQ(ScriptRecorder::waitWord(c.from, c.from + c.milliseconds / 1000.0), c.word)
            << c.from;
}

TEST(ScriptRecorderTest, TheScriptHoldsTheLinesWithTheTimeBetweenThem) {
    ScriptRecorder recorder;
    recorder.restart(0, {"device ios=8.4", "boot"});
    recorder.record("activator send com.tovalde.halviopro", 1.5, 1.5);
    recorder.record("touch down 10 10", 1.5, 1.5);
    recorder.record("wait 5", 1.5, 6.5);
    EXPECT_EQ(recorder.script(7, {"expect brightness == 0.5"}),
              "# Recorded at halvio serve's page; halvio run replays it.\n"
              "device ios=8.4\nboot\nwait 1.5\nactivator send com.tovalde.halviopro\n"
              "touch down 10 10\nwait 5\nwait 0.5\nexpect brightness == 0.5\n");
    const auto generation = recorder.generation();
    recorder.restart(6.5, {"boot"});
    EXPECT_EQ(recorder.lines(), std::vector<std::string>{"boot"});
    EXPECT_NE(recorder.generation(), generation);
}

} // namespace
