#include <runner/LineOutcome.h>

#include <gtest/gtest.h>

namespace {

using sim::ErrorKind;
using sim::LineError;
using sim::LineOutcome;

// Each kind of error ends a line its own way: the outcome's kind, the script's exit code and the
// kind --json names. A usage error is the script's: the runner has turned it into the command's
// forms by then.
TEST(LineOutcomeTest, EachKindOfErrorEndsTheLineItsOwnWay) {
    struct Case {
        ErrorKind kind;
        LineOutcome::Kind outcome;
        int exit;
        const char* named;
    };
    const Case cases[] = {
        {ErrorKind::Usage, LineOutcome::Kind::badLine, 2, "script"},
        {ErrorKind::Script, LineOutcome::Kind::badLine, 2, "script"},
        {ErrorKind::Failed, LineOutcome::Kind::failed, 1, "failed"},
        {ErrorKind::Device, LineOutcome::Kind::deviceFault, 2, "device"},
        {ErrorKind::Hung, LineOutcome::Kind::deviceFault, 2, "hung"},
        {ErrorKind::Crashed, LineOutcome::Kind::deviceFault, 2, "crashed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        auto outcome = LineOutcome::of(LineError{"why", c.kind});
        EXPECT_FALSE(outcome.answered());
        EXPECT_FALSE(outcome.wasSkipped());
        EXPECT_EQ(outcome.kind(), c.outcome);
        EXPECT_EQ(outcome.exitCode(), c.exit);
        EXPECT_EQ(outcome.failure().message, "why");
        EXPECT_EQ(outcome.failure().kind, c.kind);
        EXPECT_STREQ(outcome.failure().kindName(), c.named);
    }
}

// What the error carries beside its message reaches the outcome whole: what an expectation
// found, and where a process died.
TEST(LineOutcomeTest, TheErrorArrivesWhole) {
    auto expected = LineOutcome::of(
        LineError::failed("expect x == 1: the state has 2", nlohmann::json(2), {{"x", 2}}));
    EXPECT_EQ(expected.failure().held, nlohmann::json(2));
    EXPECT_EQ(expected.failure().difference, nlohmann::json({{"x", 2}}));
    auto died = LineOutcome::of(LineError::crashed("SpringBoard died", {{"main", "", 0, 0, "x"}}));
    ASSERT_EQ(died.failure().stack.size(), 1u);
    EXPECT_EQ(died.failure().stack[0].function, "main");
    // An error of a lower layer passes up with its kind.
    auto lower = LineOutcome::of(LineError(platform::Error{"no such file"}));
    EXPECT_EQ(lower.kind(), LineOutcome::Kind::badLine);
    auto device = LineOutcome::of(LineError(platform::Error{"gone", ErrorKind::Device}));
    EXPECT_EQ(device.kind(), LineOutcome::Kind::deviceFault);
}

// An answer, a line passed over by its guard, a line without words and a line that does not
// split all end as answered or bad, and nothing else.
TEST(LineOutcomeTest, AnsweredSkippedAndBadLines) {
    struct Case {
        const char* name;
        LineOutcome outcome;
        LineOutcome::Kind kind;
        int exit;
        bool skipped;
    };
    const Case cases[] = {
        {"answered", LineOutcome::of(sim::Answer{"ok", "ok"}), LineOutcome::Kind::answered, 0,
         false},
        {"skipped", LineOutcome::skipped(), LineOutcome::Kind::answered, 0, true},
        {"empty", LineOutcome{}, LineOutcome::Kind::answered, 0, false},
        {"bad", LineOutcome::badLine("unclosed quote"), LineOutcome::Kind::badLine, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome.kind(), c.kind);
        EXPECT_EQ(c.outcome.exitCode(), c.exit);
        EXPECT_EQ(c.outcome.answered(), c.kind == LineOutcome::Kind::answered);
        EXPECT_EQ(c.outcome.wasSkipped(), c.skipped);
    }
    EXPECT_EQ(LineOutcome::of(sim::Answer{"ok", "ok"}).answer().text, "ok");
    EXPECT_EQ(LineOutcome::skipped().answer().value, "skipped");
    EXPECT_EQ(LineOutcome::badLine("unclosed quote").failure().message, "unclosed quote");
    EXPECT_EQ(LineOutcome::badLine("x").failure().kind, ErrorKind::Script);
}

} // namespace
