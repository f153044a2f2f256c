/*
 * Checks how script arguments (folders, files, patterns and "-") become one list of scripts, and
 * how a regular expression narrows that list. The scripts are files the test writes under the
 * fixture's folder.
 */
#include "sim/ScriptFolder.h"

#include <runner/ScriptSet.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
using ScriptSetTest = ScriptFolder;

TEST_F(ScriptSetTest, FoldersAndPatternsGiveTheirScriptsInOrderEachOnce) {
    write("suite/b.halvio", "");
    write("suite/a.halvio", "");
    write("suite/notes.txt", "");
    write("suite/deeper/c.halvio", "");
    const auto suite = (folder_ / "suite").string();
    // a.halvio is reached three ways and listed once, before b.halvio although it was written
    // later. The folder gives neither notes.txt nor the script in deeper.
    auto scripts = sim::ScriptSet::expand({suite, suite + "/a.halvio", suite + "/*.halvio", "-"});
    ASSERT_TRUE(scripts) << scripts.error();
    Strings names;
    for (const auto& script : *scripts)
        names.push_back(script.name);
    EXPECT_EQ(names, (Strings{suite + "/a.halvio", suite + "/b.halvio", "-"}));

    auto picked = sim::ScriptSet::grep(*scripts, "b\\.halvio$");
    ASSERT_TRUE(picked);
    ASSERT_EQ(picked->size(), 1u);
    EXPECT_EQ(picked->front().name, suite + "/b.halvio");
    // A file that is not there is found missing when it runs.
    EXPECT_TRUE(sim::ScriptSet::expand({suite + "/missing.halvio"}));

    const std::pair<Strings, const char*> refused[] = {
        {{suite + "/deeper/*.txt"}, "matches no script"},
        {{(folder_ / "empty").string()}, "holds no script"},
    };
    // Made before the loop expands it, so that the path is refused as a folder without scripts and
    // not as a missing one.
    std::filesystem::create_directories(folder_ / "empty");
    for (const auto& [arguments, error] : refused) {
        auto expanded = sim::ScriptSet::expand(arguments);
        ASSERT_FALSE(expanded) << arguments[0];
        EXPECT_NE(expanded.error().find(error), std::string::npos) << expanded.error();
    }
    auto bad = sim::ScriptSet::grep(*scripts, "(");
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("--grep '(' is no pattern"), std::string::npos) << bad.error();
}

} // namespace
