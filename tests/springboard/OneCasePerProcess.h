#pragma once

#include <gtest/gtest.h>

// The deliverables load into the test process as they load into their host, and a loaded
// library cannot be loaded afresh, so a binary of these tests runs one case per process, as
// CTest runs them. Asked for more, it says so and runs none, rather than fail case after case
// for a reason none of them names.
class OneCasePerProcess final : public ::testing::Environment {
  public:
    void SetUp() override {
        const auto& tests = *::testing::UnitTest::GetInstance();
        const int runs = tests.test_to_run_count() * GTEST_FLAG_GET(repeat);
        if (runs > 1)
            GTEST_FAIL() << "this test binary runs one test case per process, since the "
                            "library it loads cannot be loaded afresh, and "
                         << runs << " runs of " << GTEST_FLAG_GET(filter)
                         << " were asked of this one: run them with ctest (ctest --test-dir "
                            "build/default -R NAME), or pick one with --gtest_filter=Suite.Case";
    }
};

inline ::testing::Environment* const oneCasePerProcess =
    ::testing::AddGlobalTestEnvironment(new OneCasePerProcess);
