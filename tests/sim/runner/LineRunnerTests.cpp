#include <device/TemporaryRoot.h>
#include <runner/LineRunner.h>

#include <gtest/gtest.h>

namespace {

using sim::LineOutcome;

// A device that is never booted: lines that need no process show how the runner ends each kind
// of line, from the text as written to the outcome.
class LineRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        auto made = sim::SimulatedDevice::make(root_.path(), root_.path() / "no-package.deb",
                                               root_.path() / "no-host");
        ASSERT_TRUE(made) << made.error();
        device_ = made.releaseValue();
    }

    LineOutcome run(const std::string& text) {
        return sim::LineRunner(*device_, root_.path()).run(text);
    }

    sim::TemporaryRoot root_;
    std::unique_ptr<sim::SimulatedDevice> device_;
};

TEST_F(LineRunnerTest, EachLineEndsAsItsCommandSays) {
    struct Case {
        const char* line;
        LineOutcome::Kind kind;
        int exit;
        const char* says; // the answer's text, or the failure's message
    };
    using Kind = LineOutcome::Kind;
    const Case cases[] = {
        {"say hello there", Kind::answered, 0, "hello there"},
        {"   ", Kind::answered, 0, ""},
        {"expect booted == false", Kind::answered, 0, "ok"},
        // The words do not split, or name no command.
        {"say \"unclosed", Kind::badLine, 2, "a closing \" was expected"},
        {"sya hello", Kind::badLine, 2, "unknown command 'sya'; did you mean 'say'?"},
        // A usage error names the command's forms, and the detail where there is one.
        {"wait", Kind::badLine, 2, "expected: wait SECONDS"},
        {"wait -1", Kind::badLine, 2, "expected: wait SECONDS ('-1' is no number of 0 or more)"},
        {"defaults read", Kind::badLine, 2, "expected: defaults read DOMAIN [KEY]"},
        // A lower layer's error passes up through the command as the line's own.
        {"device ios=banana", Kind::badLine, 2, "ios"},
        {"state no.such.key", Kind::badLine, 2, "the state has no key 'no'"},
        // The command ran and its answer is a failure.
        {"expect booted == true", Kind::failed, 1, "expect booted == true: the state has false"},
        {"defaults read com.example.none", Kind::failed, 1,
         "Domain com.example.none does not exist"},
        // The device cannot do what the line asks.
        {"respring", Kind::deviceFault, 2, "the device is not booted; say boot first"},
        {"lock", Kind::deviceFault, 2, "the device is not booted; say boot first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto outcome = run(c.line);
        EXPECT_EQ(outcome.kind(), c.kind);
        EXPECT_EQ(outcome.exitCode(), c.exit);
        const std::string said =
            outcome.answered() ? outcome.answer().text : outcome.failure().message;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// A guard that leaves the device out skips the line, whatever the line would have done; one
// that admits it runs the line; one that does not read fails it.
TEST_F(LineRunnerTest, AGuardSkipsRunsOrFailsTheLine) {
    device_->profile().release = "9.0";
    EXPECT_TRUE(run("respring@<9.0").wasSkipped());
    EXPECT_TRUE(run("respring@pad").wasSkipped());
    const auto admitted = run("respring@>=9.0,phone");
    EXPECT_FALSE(admitted.wasSkipped());
    EXPECT_EQ(admitted.kind(), LineOutcome::Kind::deviceFault);
    const auto unread = run("respring@>=nine");
    EXPECT_EQ(unread.kind(), LineOutcome::Kind::badLine);
    EXPECT_FALSE(unread.wasSkipped());
}

// Settings given before boot shape the profile; once they are refused, it is as it was.
TEST_F(LineRunnerTest, DeviceSettingsBeforeBootShapeTheProfile) {
    EXPECT_TRUE(run("device idiom=pad").answered());
    EXPECT_EQ(device_->profile().idiom, platform::Idiom::pad);
    EXPECT_EQ(run("device idiom").kind(), LineOutcome::Kind::badLine);
    EXPECT_EQ(device_->profile().idiom, platform::Idiom::pad);
}

} // namespace
