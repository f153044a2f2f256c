/*
 * Checks how the record of one script line is made from its outcome, written as JSON in three
 * forms and read back. Most cases pair a hand-built record with the exact text of its form, and
 * one loop takes each pair both ways. The other tests fill in fields a form must drop, hand the
 * reader JSON it must refuse, and build records from outcomes.
 */
#include <runner/LineRecord.h>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::json;
using sim::LineRecord;
using Form = LineRecord::Form;

LineRecord answered(int number, const char* line, Json answer) {
    LineRecord record;
    record.number = number;
    record.line = line;
    record.answer = std::move(answer);
    return record;
}

LineRecord failed(int number, const char* line, LineRecord::Failure failure) {
    LineRecord record;
    record.number = number;
    record.line = line;
    record.failure = std::move(failure);
    return record;
}

// Sets the three fields the failures here share; held, diff, died, stack and expected keep their
// defaults until a case adds them. Inside the body the local hides the function's own name.
LineRecord::Failure failure(const char* message, int exit, const char* kind) {
    LineRecord::Failure failure;
    failure.message = message;
    failure.exit = exit;
    failure.kind = kind;
    return failure;
}

// One record and its text. A field set in the record but not written by the form would be lost on
// the way back and fail the comparison with the original.
struct RecordCase {
    const char* name;
    Form form;
    LineRecord record; // holding only what its form writes
    const char* text;  // as the form writes it, byte for byte
};

LineRecord::Failure expectation() {
    auto expected = failure("expect a == 1: the state has 2", 1, "failed");
    expected.held = 2;
    return expected;
}

// nlohmann::json keeps an object's keys sorted by default, so the texts below are in alphabetical
// order, whatever order the fields are set in.
std::vector<RecordCase> recordCases() {
    std::vector<RecordCase> cases;
    cases.push_back({"a --json answer", Form::scriptLine, answered(3, "state brightness", 0.5),
                     R"({"answer":0.5,"command":"state brightness","line":3})"});
    // A null answer is still written in this form and in the page's reply; the trace entry below
    // leaves it out.
    auto none = answered(1, "boot", nullptr);
    none.script = "s.halvio";
    none.warning = "nothing was asked";
    cases.push_back({"a --json line's null answer, its script and warning", Form::scriptLine, none,
                     R"({"answer":null,"command":"boot","line":1,"script":"s.halvio",)"
                     R"("warning":"nothing was asked"})"});
    auto state = answered(2, "state", Json{{"booted", true}});
    state.said = LineRecord::Said::state;
    cases.push_back({"a --json state", Form::scriptLine, state,
                     R"({"command":"state","line":2,"state":{"booted":true}})"});
    // The narrated text travels as the answer, under the key say. The line stays empty because
    // without a command there is nothing to read it back from.
    auto say = answered(4, "", "hello");
    say.said = LineRecord::Said::narration;
    cases.push_back({"--json narration, without its command", Form::scriptLine, say,
                     R"({"line":4,"say":"hello"})"});
    auto died = failure("SpringBoard is not running", 2, "crashed");
    died.died = {{"SpringBoard", "killed by signal 6"}};
    died.stack = Json::array({{{"function", "main"}}});
    cases.push_back({"a --json failure after a death", Form::scriptLine,
                     failed(3, "brightness 0.3", died),
                     R"({"command":"brightness 0.3","died":{"SpringBoard":"killed by signal 6"},)"
                     R"("error":"SpringBoard is not running","exit":2,"kind":"crashed","line":3,)"
                     R"("stack":[{"function":"main"}]})"});
    auto differs = expectation();
    differs.diff = Json::array({{{"path", "/a"}}});
    cases.push_back({"a --json failed expectation", Form::scriptLine,
                     failed(2, "expect a == 1", differs),
                     R"({"command":"expect a == 1","diff":[{"path":"/a"}],)"
                     R"("error":"expect a == 1: the state has 2","exit":1,"held":2,)"
                     R"("kind":"failed","line":2})"});

    // The start time is what adds t0: this line ran from 0.5 to 1.5. With no start time, as in the
    // next case, t stands alone.
    auto moved = answered(5, "wait 1", nullptr);
    moved.time = 1.5;
    moved.startTime = 0.5;
    cases.push_back({"a trace entry of a line that moved the clock, with no answer",
                     Form::traceEntry, moved, R"({"line":"wait 1","n":5,"t":1.5,"t0":0.5})"});
    auto still = answered(6, "state brightness", 0.5);
    still.time = 1.5;
    cases.push_back({"a trace entry's answer", Form::traceEntry, still,
                     R"({"answer":0.5,"line":"state brightness","n":6,"t":1.5})"});
    // No time is set, yet t is written, as 0.0. What was asked is kept as text, so its value is
    // the string "1", while held is the number 2.
    auto asked = expectation();
    asked.expected = {{"path", "a"}, {"op", "=="}, {"value", "1"}};
    cases.push_back({"a trace entry's failed expectation", Form::traceEntry,
                     failed(7, "expect a == 1", asked),
                     R"({"error":"expect a == 1: the state has 2","exit":1,)"
                     R"("expected":{"op":"==","path":"a","value":"1"},"held":2,"kind":"failed",)"
                     R"("line":"expect a == 1","n":7,"t":0.0})"});

    // A reply carries neither number nor line, so these records keep 0 and an empty line; ok tells
    // an answer from a failure.
    cases.push_back(
        {"the page's answer", Form::reply, answered(0, "", "hi"), R"({"answer":"hi","ok":true})"});
    cases.push_back({"the page's null answer", Form::reply, answered(0, "", nullptr),
                     R"({"answer":null,"ok":true})"});
    cases.push_back({"the page's failure", Form::reply,
                     failed(0, "", failure("unknown command 'x'", 2, "")),
                     R"({"error":"unknown command 'x'","exit":2,"ok":false})"});
    return cases;
}

// Each form is written in its own keys, the bytes existing traces, results and pages hold, and
// read back into the very record.
TEST(LineRecordTest, EachFormWritesItsKeysAndReadsThemBack) {
    for (const auto& test : recordCases()) {
        SCOPED_TRACE(test.name);
        auto json = test.record.toJSON(test.form);
        // Comparing the dumped bytes is stricter than comparing Json values, for which 0 and 0.0
        // are equal.
        EXPECT_EQ(json.dump(), test.text);
        auto read = LineRecord::fromJSON(Json::parse(test.text), test.form);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, test.record);
    }
}

// A form leaves out what it does not tell: the page's answer names no kind, a trace's entry no
// deaths, --json no expectation asked for.
TEST(LineRecordTest, FormsLeaveOutWhatTheyDoNotTell) {
    // The fields are filled in so that a missing key is the form's doing and not that of an empty
    // field.
    auto gone = failure("gone", 2, "crashed");
    gone.died = {{"Settings", "killed by signal 9"}};
    gone.expected = {{"path", "a"}};
    gone.held = 1;
    const auto record = failed(1, "expect a == 2", gone);
    EXPECT_FALSE(record.toJSON(Form::scriptLine).contains("expected"));
    EXPECT_FALSE(record.toJSON(Form::traceEntry).contains("died"));
    const auto reply = record.toJSON(Form::reply);
    for (const char* key : {"kind", "held", "died", "expected", "line", "n"})
        EXPECT_FALSE(reply.contains(key)) << key;
}

// The text has to be valid JSON: Json::parse throws on anything else before the reader sees it.
struct Malformed {
    const char* text;
    Form form;
};

// What is no record, or has a field of the wrong type, is refused rather than read as another
// record; keys of no record's (a trace entry's state) are passed over.
TEST(LineRecordTest, RefusesWhatIsNoRecord) {
    // The type wanted depends on the form: line is a number for --json, so "3" is refused there,
    // but it is the command's text in a trace entry, which has its number in n.
    const Malformed cases[] = {
        {"[1]", Form::scriptLine},
        {"null", Form::traceEntry},
        {R"({"line":"3","command":"boot"})", Form::scriptLine},
        {R"({"line":3,"error":5})", Form::scriptLine},
        {R"({"line":3,"error":"x","exit":"2"})", Form::scriptLine},
        {R"({"n":1,"line":"boot","t":"now"})", Form::traceEntry},
        {R"({"n":1,"line":"boot","t":1,"t0":[0]})", Form::traceEntry},
        {R"({"ok":"yes"})", Form::reply},
        {R"({"ok":false,"error":null})", Form::reply},
    };
    for (const auto& test : cases)
        EXPECT_FALSE(LineRecord::fromJSON(Json::parse(test.text), test.form)) << test.text;
    auto entry = LineRecord::fromJSON(
        Json::parse(R"({"n":2,"line":"boot","t":0,"state":{"booted":true},"log":["x"]})"),
        Form::traceEntry);
    ASSERT_TRUE(entry) << entry.error();
    EXPECT_EQ(entry->number, 2);
    EXPECT_FALSE(entry->failure);
}

// A line's record from its outcome: the answer, or the failure with its exit code and kind, and
// for an expect line what it asked for.
TEST(LineRecordTest, MadeFromTheOutcome) {
    // The record takes the answer's value, 5, and not its text, "five".
    auto answer =
        LineRecord::of(2, "state a", sim::LineOutcome::of(sim::Answer{5, "five", "careful"}));
    EXPECT_EQ(answer.answer, 5);
    EXPECT_EQ(answer.warning, "careful");
    EXPECT_FALSE(answer.failure);
    // The error brings just the message and held. The path, operator and value asked for come from
    // the words of the line, so of needs the line's text as well as the outcome.
    auto failedExpect = LineRecord::of(4, "expect a == 1",
                                       sim::LineOutcome::of(sim::LineError::failed("no", Json(2))));
    ASSERT_TRUE(failedExpect.failure);
    EXPECT_EQ(failedExpect.failure->exit, 1);
    EXPECT_EQ(failedExpect.failure->kind, "failed");
    EXPECT_EQ(failedExpect.failure->held, Json(2));
    EXPECT_EQ(failedExpect.failure->expected, (Json{{"path", "a"}, {"op", "=="}, {"value", "1"}}));
    auto bad = LineRecord::of(5, "frobnicate", sim::LineOutcome::badLine("unknown command"));
    ASSERT_TRUE(bad.failure);
    EXPECT_EQ(bad.failure->exit, 2);
    EXPECT_EQ(bad.failure->kind, "script");
    EXPECT_TRUE(bad.failure->expected.is_null());
}

} // namespace
