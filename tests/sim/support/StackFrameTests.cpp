#include <support/StackFrame.h>

#include <gtest/gtest.h>

namespace {

using sim::Stack;
using sim::StackFrame;

const StackFrame kAbort{"abort", "./stdlib/abort.c", 79, 0x7f00,
                        "/usr/lib/x86_64-linux-gnu/libc.so.6"};
const StackFrame kRaise{"raise", "", 0, 0x7f10, "/lib/x86_64-linux-gnu/libc.so.6"};
const StackFrame kTweak{"(anonymous namespace)::giveUp()", "/src/Tweak.cpp", 80, 0x5500,
                        "/root/Library/MobileSubstrate/DynamicLibraries/Tweak.dylib"};

// A frame as the JSON line, the trace and the matrix carry it, and back.
TEST(StackFrameTest, AFrameIsJSONWithItsSourceOnlyWhereKnown) {
    EXPECT_EQ(nlohmann::json(kTweak), nlohmann::json::parse(R"json({
        "function": "(anonymous namespace)::giveUp()", "file": "/src/Tweak.cpp", "line": 80,
        "address": "0x5500",
        "module": "/root/Library/MobileSubstrate/DynamicLibraries/Tweak.dylib"})json"));
    EXPECT_EQ(nlohmann::json(kRaise), nlohmann::json::parse(R"({"function": "raise",
        "address": "0x7f10", "module": "/lib/x86_64-linux-gnu/libc.so.6"})"));
    auto back = nlohmann::json(kTweak).get<StackFrame>();
    EXPECT_EQ(nlohmann::json(back), nlohmann::json(kTweak));
}

// The console's frame leaves out what templates were made of, not the operators' own signs.
TEST(StackFrameTest, TheTextOfAFrameLeavesTemplateArgumentsOut) {
    const std::pair<const char*, const char*> names[] = {
        {"std::function<json (json const&)>::operator()(basic_json<std::map, std::vector<int> > "
         "const&) const",
         "std::function<...>::operator()(basic_json<...> const&) const"},
        {"bool operator< <int>(Tweak const&, Tweak const&)",
         "bool operator< <...>(Tweak const&, Tweak const&)"},
        {"Stream::operator<<(int)", "Stream::operator<<(int)"},
        {"Value::operator<=(Value const&)", "Value::operator<=(Value const&)"},
        {"Pointer::operator->()", "Pointer::operator->()"},
    };
    for (const auto& [name, shown] : names) {
        StackFrame frame = kTweak;
        frame.function = name;
        EXPECT_EQ(sim::frameText(frame), std::string(shown) + " at /src/Tweak.cpp:80");
    }
    EXPECT_EQ(sim::frameText(kRaise), "raise in /lib/x86_64-linux-gnu/libc.so.6");
    EXPECT_EQ(sim::frameText({"??", "", 0, 0x10, ""}), "?? in 0x10");
}

// Where a crash struck is the first frame of code of one's own with a source, past the system's.
TEST(StackFrameTest, TheCrashSiteIsTheFirstFrameWithASourceOutsideTheSystem) {
    const Stack stack{kRaise, kAbort, kTweak};
    EXPECT_EQ(sim::crashSite(stack), &stack[2]);
    const Stack system{kRaise, kAbort};
    EXPECT_EQ(sim::crashSite(system), &system[1]);
    const Stack bare{kRaise};
    EXPECT_EQ(sim::crashSite(bare), &bare[0]);
    EXPECT_EQ(sim::crashSite({}), nullptr);
}

} // namespace
