#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// The deliverables load into the test process as they load into their host, and a loaded
// library cannot be loaded afresh, so a binary of these tests runs one case per process, as
// CTest runs them. Asked for more, it says so, runs none and exits with a failure, rather than
// fail case after case for a reason none of them names. The reason is given again once the
// summary is printed, since the summary counts no test as failed.
class OneCasePerProcess final : public ::testing::Environment {
  public:
    void SetUp() override {
        const auto& tests = *::testing::UnitTest::GetInstance();
        const int runs = tests.test_to_run_count() * GTEST_FLAG_GET(repeat);
        if (runs <= 1)
            return;
        refusal() = "this test binary runs one test case per process, since the library it "
                    "loads cannot be loaded afresh, and " +
                    std::to_string(runs) + " runs of " + GTEST_FLAG_GET(filter) +
                    " were asked of this one, so none ran: run them with ctest (ctest "
                    "--test-dir build/default -R NAME), or pick one with "
                    "--gtest_filter=Suite.Case";
        GTEST_FAIL() << refusal();
    }

    // Says the reason last, after the summary.
    class Reminder final : public ::testing::EmptyTestEventListener {
        void OnTestProgramEnd(const ::testing::UnitTest&) override {
            if (!refusal().empty())
                std::fprintf(stderr, "\nNONE RAN: %s\n", refusal().c_str());
        }
    };

  private:
    static std::string& refusal() {
        static std::string text;
        return text;
    }
};

inline ::testing::Environment* const oneCasePerProcess = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new OneCasePerProcess::Reminder);
    return ::testing::AddGlobalTestEnvironment(new OneCasePerProcess);
}();
