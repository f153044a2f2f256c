#include <trace/TraceReader.h>
#include <trace/TraceWriter.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <streambuf>

namespace {

using Json = nlohmann::json;

// A device that is never booted: its state is what the device itself knows, so that the trace's
// entries are the writer's doing alone.
class TraceWriterTest : public testing::Test {
  protected:
    void SetUp() override {
        auto pattern = (std::filesystem::temp_directory_path() / "halvio-trace-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        auto made = sim::SimulatedDevice::make(root_, root_ / "none.deb", root_ / "no-host");
        ASSERT_TRUE(made) << made.error();
        device_ = made.releaseValue();
    }
    void TearDown() override {
        device_.reset();
        std::filesystem::remove_all(root_);
    }

    std::vector<Json> lines() const {
        std::vector<Json> lines;
        std::istringstream in(out_.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(Json::parse(line));
        return lines;
    }

    std::filesystem::path root_;
    std::unique_ptr<sim::SimulatedDevice> device_;
    std::ostringstream out_;
};

sim::LineOutcome answering(Json value) {
    return sim::LineOutcome::of(sim::Answer{value, ""});
}

struct Line {
    const char* text;
    double before, after;
    sim::LineOutcome outcome;
    const char* entry; // what the entry holds but its state or changes and profile
};

// The header, then one entry a line, keyed by its number and text: the time after it, and the
// time before only where the line moved the clock; its answer when it has one, else what failed.
TEST_F(TraceWriterTest, WritesTheHeaderAndAnEntryALine) {
    const Line cases[] = {
        {"boot", 0, 0, answering(nullptr), R"({"line":"boot","n":1,"t":0.0})"},
        {"wait 1.5", 0, 1.5, answering(nullptr), R"({"line":"wait 1.5","n":2,"t":1.5,"t0":0.0})"},
        {"state brightness", 1.5, 1.5, answering(0.5),
         R"({"answer":0.5,"line":"state brightness","n":3,"t":1.5})"},
        {"expect a == 1", 1.5, 1.5,
         sim::LineOutcome::of(sim::LineError::failed("expect a == 1: the state has 2", Json(2))),
         R"({"error":"expect a == 1: the state has 2","exit":1,)"
         R"("expected":{"op":"==","path":"a","value":"1"},"held":2,"kind":"failed",)"
         R"("line":"expect a == 1","n":4,"t":1.5})"},
        {"frobnicate", 1.5, 1.5, sim::LineOutcome::badLine("unknown command 'frobnicate'"),
         R"({"error":"unknown command 'frobnicate'","exit":2,"kind":"script",)"
         R"("line":"frobnicate","n":5,"t":1.5})"},
    };
    sim::TraceWriter trace(out_, *device_, "s.halvio");
    int number = 0;
    for (const auto& line : cases) {
        trace.lineStarting(++number, line.text);
        trace.lineDone({number, line.text, line.before, line.after, line.outcome});
    }
    trace.finish(2);
    auto written = lines();
    ASSERT_EQ(written.size(), std::size(cases) + 2);
    EXPECT_EQ(written.front(), (Json{{"halvioTrace", 1}, {"source", "s.halvio"}}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto entry = written[i + 1];
        SCOPED_TRACE(cases[i].text);
        // A keyframe first, changes after it; the profile once, as it did not change.
        EXPECT_EQ(entry.contains("state"), i == 0);
        EXPECT_EQ(entry.contains("patch"), i != 0);
        EXPECT_EQ(entry.contains("profile"), i == 0);
        for (const char* key : {"state", "patch", "profile"})
            entry.erase(key);
        EXPECT_EQ(entry.dump(), cases[i].entry);
    }
    // The end tells the exit code, the entries written and the first that failed.
    EXPECT_EQ(written.back().dump(), R"({"end":{"entries":5,"exit":2,"failed":3}})");
}

// What a process printed during a line goes with that line's entry, and only with it.
TEST_F(TraceWriterTest, ConsoleLinesGoWithTheLineTheyCameDuring) {
    sim::TraceWriter trace(out_, *device_, "-");
    trace.console("SpringBoard: hello");
    trace.lineDone({1, "boot", 0, 0, answering(nullptr)});
    trace.lineDone({2, "state", 0, 0, answering(nullptr)});
    auto written = lines();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[1]["console"], Json::array({"SpringBoard: hello"}));
    EXPECT_FALSE(written[2].contains("console"));
}

// A run stopped by a signal ends with the line it was carrying out; the trace has one ending,
// and nothing after it.
TEST_F(TraceWriterTest, EndsOnceNamingTheLineAStopCameDuring) {
    struct Ending {
        const char* name;
        bool finishFirst;
        const char* end;
    };
    const Ending cases[] = {
        {"stopped during a line", false,
         R"({"end":{"during":{"line":"wait 9","n":2},"entries":1,"exit":143,"signal":15}})"},
        {"stopped once finished", true, R"({"end":{"entries":1,"exit":0}})"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        out_.str("");
        sim::TraceWriter trace(out_, *device_, "-");
        trace.lineDone({1, "boot", 0, 0, answering(nullptr)});
        trace.lineStarting(2, "wait 9");
        if (test.finishFirst)
            trace.finish(0);
        trace.stopped(15);
        trace.finish(0);
        trace.lineDone({2, "wait 9", 0, 9, answering(nullptr)});
        auto written = lines();
        ASSERT_EQ(written.size(), 3u);
        EXPECT_EQ(written.back().dump(), test.end);
    }
}

// A stream buffer that takes the first bytes and fails every write after them, as a full disk
// does.
class FullBuffer : public std::streambuf {
  public:
    explicit FullBuffer(std::size_t room) : room_(room) {}
    std::string taken;

  protected:
    int_type overflow(int_type c) override {
        if (taken.size() >= room_ || traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::eof();
        taken.push_back(traits_type::to_char_type(c));
        return c;
    }

  private:
    std::size_t room_;
};

// A trace whose writes fail goes on without throwing, and leaves its stream failed, which is how
// the one who opened it learns that the trace was not kept whole.
TEST_F(TraceWriterTest, AWriteThatFailsLeavesTheStreamFailed) {
    FullBuffer buffer(60);
    std::ostream out(&buffer);
    sim::TraceWriter trace(out, *device_, "s.halvio");
    EXPECT_TRUE(out.good());
    EXPECT_NO_THROW({
        trace.lineDone({1, "boot", 0, 0, answering(nullptr)});
        trace.lineDone({2, "wait 1", 0, 1, answering(nullptr)});
        trace.finish(0);
    });
    EXPECT_FALSE(out.good());
    EXPECT_EQ(buffer.taken.rfind(R"({"halvioTrace":1,"source":"s.halvio"})"
                                 "\n",
                                 0),
              0u);
    EXPECT_EQ(buffer.taken.size(), 60u);
}

} // namespace
