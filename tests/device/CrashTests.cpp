#include "device/HalvioRun.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The line of the test tweak's source that holds the mark.
int lineMarked(const std::string& mark) {
    std::ifstream source(HALVIO_TEST_TWEAK_SOURCE);
    int number = 0;
    for (std::string line; std::getline(source, line);) {
        ++number;
        if (contains(line, mark))
            return number;
    }
    return 0;
}

nlohmann::json lastLineOf(const std::string& out) {
    auto end = out.find_last_not_of('\n');
    auto start = out.rfind('\n', end);
    return nlohmann::json::parse(out.substr(start == std::string::npos ? 0 : start + 1), nullptr,
                                 false);
}

// The sanitizers catch some faults first and end the process themselves, with their own report.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

struct PlantedFault {
    const char* listener;
    const char* mark;       // on the line the stack must name
    const char* function;   // in the name of the function it must name there
    const char* callerMark; // where the frame after it is, for a function inlined there
    const char* caller;
    int signal;
    const char* sanitizerReport; // what the sanitized build prints of it
    bool stackWhenSanitized;     // whether a signal still ends the sanitized process
};

void PrintTo(const PlantedFault& fault, std::ostream* out) {
    *out << fault.listener;
}

class CrashStackTest : public ::testing::TestWithParam<PlantedFault> {};

// A host a fault kills: the failure names the crashing thread's frames, innermost first, from
// the planted line out through the frameworks to the host's main, with functions and source
// lines; on the console, in the --json failure and in the trace.
TEST_P(CrashStackTest, TheFailureNamesTheFunctionAndLineOfTheFault) {
    const auto& fault = GetParam();
    const int line = lineMarked(fault.mark);
    ASSERT_GT(line, 0) << fault.mark;
    const std::string trace = ::testing::TempDir() + "/crash-" + fault.listener + ".halviotrace";
    HalvioRun run(std::string("activator send ") + fault.listener + "\n", {"--json"},
                  {"--trace", trace});
    EXPECT_EQ(run.finish(), 2) << run.err();
    auto failure = lastLineOf(run.out());
    ASSERT_TRUE(failure.is_object()) << run.out();
    EXPECT_EQ(failure.value("kind", ""), "crashed") << failure;
    EXPECT_TRUE(failure["died"].contains("SpringBoard")) << failure;
    if (kSanitized) {
        EXPECT_TRUE(contains(run.err(), fault.sanitizerReport)) << run.err();
    }
    if (kSanitized && !fault.stackWhenSanitized) {
        EXPECT_FALSE(failure.contains("stack")) << failure;
        return;
    }
    ASSERT_TRUE(failure.contains("stack")) << failure << run.err();
    const auto& stack = failure["stack"];
    // The frames inside the C library that an abort goes through come first.
    std::size_t site = 0;
    while (site < stack.size() && !contains(stack[site].value("file", ""), "HalvioTestTweak.cpp"))
        ++site;
    ASSERT_LT(site, stack.size()) << stack.dump(2);
    EXPECT_TRUE(contains(stack[site]["function"].get<std::string>(), fault.function))
        << stack[site];
    EXPECT_EQ(stack[site]["line"], line) << stack[site];
    EXPECT_TRUE(contains(stack[site].value("module", ""), "/Library/MobileSubstrate/"))
        << stack[site];
    if (*fault.caller) {
        ASSERT_LT(site + 1, stack.size());
        EXPECT_TRUE(contains(stack[site + 1]["function"].get<std::string>(), fault.caller))
            << stack[site + 1];
        EXPECT_EQ(stack[site + 1]["line"], lineMarked(fault.callerMark)) << stack[site + 1];
    }
    EXPECT_EQ(stack.back()["function"], "main") << stack.dump(2);
    EXPECT_TRUE(contains(stack.dump(), "LAActivator::sendEventToListenerNamed")) << stack.dump(2);
    for (const auto& frame : stack)
        EXPECT_FALSE(contains(frame.value("function", ""), "onFatalSignal")) << frame;
    if (!kSanitized) {
        EXPECT_TRUE(contains(run.err(), "halvio: SpringBoard died (killed by signal " +
                                            std::to_string(fault.signal) + "), in:\n"))
            << run.err();
    }
    EXPECT_TRUE(contains(run.err(), "  #" + std::to_string(site) + " ")) << run.err();
    EXPECT_TRUE(contains(run.err(),
                         std::string(HALVIO_TEST_TWEAK_SOURCE) + ":" + std::to_string(line) + "\n"))
        << run.err();
    std::ifstream traced(trace);
    std::vector<nlohmann::json> entries;
    for (std::string text; std::getline(traced, text);)
        entries.push_back(nlohmann::json::parse(text));
    ASSERT_GE(entries.size(), 2u);
    // The entry before the ending is the failed line's.
    EXPECT_EQ(entries[entries.size() - 2].value("stack", nlohmann::json()), stack);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CrashStackTest,
    ::testing::Values(
        PlantedFault{"test.null", "planted: a store through null", "addIncrement",
                     "planted: the call of the store", "stepThroughNull", 11, "null pointer",
                     false},
        PlantedFault{"test.nullpage", "planted: a store to the null page", "storeToTheNullPage", "",
                     "", 11, "AddressSanitizer: SEGV on unknown address", true},
        PlantedFault{"test.abort", "planted: an abort", "giveUp", "", "", 6, "", true}),
    [](const auto& info) { return std::string(info.param.function); });

// A process that crashes on the device's own account (a notification's delivery) fails the line
// after, which finds it dead, and that line's failure carries the stack too.
TEST(CrashStackTest, ALineThatFailsOnceAProcessCrashedCarriesItsStack) {
    HalvioRun run("notify post test.abort\nexpect overlay == null\n", {"--json"});
    EXPECT_EQ(run.finish(), 2) << run.err();
    auto failure = lastLineOf(run.out());
    EXPECT_EQ(failure.value("line", 0), 5) << failure;
    EXPECT_EQ(failure.value("kind", ""), "script") << failure;
    ASSERT_TRUE(failure.contains("stack")) << failure;
    EXPECT_TRUE(contains(failure["stack"].dump(), "giveUp()")) << failure;
}

// A crash the script asks for has no fault to look for: it is told as before, with no stack.
TEST(CrashStackTest, ACrashAskedForHasNoStack) {
    HalvioRun run("crash springboard\nexpect processes.SpringBoard contains died\n");
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_TRUE(contains(run.out(), "SpringBoard died (killed by signal 6)")) << run.out();
    EXPECT_FALSE(contains(run.err(), ", in:")) << run.err();
    EXPECT_FALSE(contains(run.err(), "stack")) << run.err();
}

// gdb in batch mode attached to the process, with the commands given before and after it attaches:
// what it said.
std::string gdbSays(const std::string& pid, const std::string& before, const std::string& after) {
    const std::string command = std::string(HALVIO_GDB) + " -q -batch -iex 'set debuginfod " +
                                "enabled off' " + before + " -p " + pid + " " + after + " 2>&1";
    struct Closed {
        void operator()(FILE* pipe) const { ::pclose(pipe); }
    };
    std::unique_ptr<FILE, Closed> gdb(::popen(command.c_str(), "r"));
    std::string said;
    char buffer[4096];
    while (std::size_t count = gdb ? std::fread(buffer, 1, sizeof buffer, gdb.get()) : 0)
        said.append(buffer, count);
    return said;
}

// The process number in halvio's line for a process that waits for a debugger.
std::optional<std::string> waitingProcess(HalvioRun& run) {
    auto waiting = run.waitForErrorLine("halvio: SpringBoard is process ");
    if (!waiting || !contains(*waiting, " and waits for a debugger: gdb -p "))
        return std::nullopt;
    return waiting->substr(0, waiting->find(' '));
}

// --debug-host holds the host at its start until a debugger attaches; gdb, attached by the pid
// halvio prints, stops at a breakpoint in the tweak loaded after it, and the request waiting on
// it is not taken for hung however long it takes.
TEST(DebugHostTest, AHostWaitsForGdbWhichStopsInTheTweakWithNoTimeLimit) {
    const int line = lineMarked("printed by a listener");
    HalvioRun run("activator send test.print\nsay the run went on\n",
                  {"--request-timeout", "1", "--debug-host", "springboard"});
    auto pid = waitingProcess(run);
    ASSERT_TRUE(pid) << run.err();
    auto said = gdbSays(*pid,
                        "-ex 'set breakpoint pending on' -ex 'break HalvioTestTweak.cpp:" +
                            std::to_string(line) + "'",
                        "-ex continue -ex 'shell sleep 2'");
    EXPECT_TRUE(contains(said, "Breakpoint 1, (anonymous namespace)::print ()")) << said;
    EXPECT_TRUE(contains(said, "HalvioTestTweak.cpp:" + std::to_string(line))) << said;
    EXPECT_EQ(run.finish(), 0) << run.err();
    EXPECT_TRUE(contains(run.out(), "the run went on")) << run.out();
    EXPECT_FALSE(contains(run.err(), "hung")) << run.err();
}

// A process that another tracer holds (a debugger here) cannot be traced by halvio too: halvio
// says why it has no stack, and the crash is told as it was before.
TEST(DebugHostTest, AStackThatCannotBeReadIsSaidSoAndTheCrashToldAsBefore) {
    HalvioRun run("activator send test.abort\n", {"--json", "--debug-host", "springboard"});
    auto pid = waitingProcess(run);
    ASSERT_TRUE(pid) << run.err();
    auto said = gdbSays(*pid, "-ex 'handle SIGABRT nostop noprint pass'", "-ex continue");
    EXPECT_TRUE(contains(said, "Program terminated with signal SIGABRT")) << said;
    EXPECT_EQ(run.finish(), 2) << run.err();
    EXPECT_TRUE(contains(run.err(), "halvio: SpringBoard died (killed by signal 6)\n"
                                    "halvio: SpringBoard's stack could not be read: its thread " +
                                        *pid + " could not be traced: "))
        << run.err();
    auto failure = lastLineOf(run.out());
    EXPECT_EQ(failure.value("error", ""), "SpringBoard died (killed by signal 6)") << failure;
    EXPECT_FALSE(failure.contains("stack")) << failure;
}

} // namespace
