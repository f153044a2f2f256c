/*
 * Gives each test a new folder under the system's temporary path, lets it write files there, and
 * deletes the whole tree when the test ends.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// A folder of the test's own for the scripts it writes, removed after it.
class ScriptFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "halvio-test-XXXXXX").string();
        // mkdtemp fills in the X letters in place, so it needs a writable buffer, and the name is
        // kept only after the call succeeds.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // The name may hold subfolders, which are made first. The stream is a temporary that closes at
    // the end of its statement, so the text is written out before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        auto path = folder_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path;
    }

    std::filesystem::path folder_;
};
