/*
 * Checks how a matrix of device runs is built and reported: lists of releases, idioms and
 * orientations become axis values, the values are crossed into combinations, the ending of a run
 * becomes a row, and rows become a table, JSON, JUnit XML and an HTML page. Endings are written
 * out by hand and go through rowOf, while the report tests mostly start from rowWith and fill in
 * fields themselves, so they do not depend on how an ending is read. The script tests write their
 * files first and read them back through MatrixScript. Much of the wording is matched by fragment,
 * so the quoted pieces are what other code has to keep.
 */
#include "sim/ScriptFolder.h"
#include "support/ErrorText.h"
#include <matrix/MatrixAxis.h>
#include <matrix/MatrixCombination.h>
#include <matrix/MatrixPage.h>
#include <matrix/MatrixReport.h>
#include <matrix/MatrixRow.h>
#include <matrix/MatrixScript.h>
#include <profile/LineGuard.h>

#include <support/JSONText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using sim::jsonText;
using sim::LineGuard;
using sim::MatrixAxis;
using sim::MatrixRow;
using sim::Release;
using Strings = std::vector<std::string>;

// The ends of a range need not be in the table: 10.1-10.4 yields 10.2 and 10.3, though the table
// has neither 10.1 nor 10.4. The answer follows the table and not the list, which is why 5.0 comes
// first for "7.0-11.4,5.0".
TEST(MatrixAxisTest, ReleaseListsTakeNamesRangesAndAllInTableOrderOnce) {
    const std::pair<const char*, Strings> cases[] = {
        {"7.1,8.2,9.3", {"7.1", "8.2", "9.3"}},
        {"9.3,7.1,9.3", {"7.1", "9.3"}},
        {"7.0-8.0", {"7.0", "7.1", "8.0"}},
        {"9.2-10.1", {"9.2", "9.3", "10.0"}},
        {"10.1-10.4", {"10.2", "10.3"}},
        {"7.0-11.4,5.0",
         {"5.0", "7.0", "7.1", "8.0", "8.1", "8.2", "8.3", "8.4", "9.0", "9.1", "9.2", "9.3",
          "10.0", "10.2", "10.3", "11.0", "11.1", "11.2", "11.3"}},
        {"all", platform::DeviceProfile::releaseNames()},
        {"all,8.2", platform::DeviceProfile::releaseNames()},
        // In the words a guard takes: a missing part is 0, and a comparison picks every
        // release it admits. The items of a list add up, where a guard's conditions all hold.
        {"8", {"8.0"}},
        {"9.3.0,10", {"9.3", "10.0"}},
        {">=12", {"12.0", "12.1", "13.0"}},
        {"<6.1,>12.1", {"5.0", "6.0", "13.0"}},
        {"8-9", {"8.0", "8.1", "8.2", "8.3", "8.4", "9.0"}},
    };
    for (const auto& [list, releases] : cases) {
        SCOPED_TRACE(list);
        auto axis = MatrixAxis::releases(list);
        EXPECT_EQ(support::errorOf(axis), std::nullopt);
        EXPECT_EQ(axis.value(), releases);
    }
    // The "all" cases above compare with releaseNames() itself and would pass whatever the table
    // held, so the first and last release are named here. A release added after 13.0 changes this
    // line and the open-ended comparisons in the cases.
    EXPECT_EQ(MatrixAxis::releases("all").value().front(), "5.0");
    EXPECT_EQ(MatrixAxis::releases("all").value().back(), "13.0");
}

// A range that is malformed or runs backwards, such as 9.0-8.0, is told apart from a well-formed
// one that matches nothing, such as 14.0-15.0. Names are case-sensitive, so ALL is refused where
// all is taken.
TEST(MatrixAxisTest, BadListsAreRefusedWithWhatIsWrong) {
    // The lists are parsed while this array is being built, before the loop starts, so a crash in
    // the parser would show without any trace of the case that caused it.
    const std::pair<platform::ErrorOr<MatrixAxis::Values>, const char*> cases[] = {
        {MatrixAxis::releases("8.5"), "'8.5' is no release; the profile table knows 5.0, 6.0"},
        {MatrixAxis::releases("9.0-8.0"),
         "'9.0-8.0' is no range of releases such as 7.0-11.4; the profile table knows 5.0"},
        {MatrixAxis::releases("7.0-"), "'7.0-' is no range of releases"},
        {MatrixAxis::releases("14.0-15.0"),
         "'14.0-15.0' holds no release; the profile table knows"},
        {MatrixAxis::releases(">=14"), "'>=14' holds no release; the profile table knows 5.0, "
                                       "6.0, 6.1, 7.0, 7.1, 8.0"},
        {MatrixAxis::releases(">=nine"), "'>=nine' compares with no release"},
        {MatrixAxis::releases("4"), "'4' is no release; the profile table knows 5.0"},
        {MatrixAxis::releases("pad"), "'pad' is no release, range (8.0-8.4) or comparison"},
        {MatrixAxis::releases(""), "the list of releases is empty"},
        {MatrixAxis::releases(","), "has an empty item"},
        {MatrixAxis::releases("7.1,"), "has an empty item"},
        {MatrixAxis::releases("ALL"), "'ALL' is no release"},
        {MatrixAxis::idioms("tv"), "'tv' is no idiom; the idioms are phone and pad"},
        {MatrixAxis::idioms("phone,,pad"), "has an empty item"},
        {MatrixAxis::orientations("0"), "'0' is no orientation"},
        {MatrixAxis::orientations("7"), "'7' is no orientation"},
        {MatrixAxis::orientations("4-1"), "'4-1' is no orientation"},
        {MatrixAxis::orientations("1-"), "'1-' is no orientation"},
        {MatrixAxis::orientations("1.5"), "'1.5' is no orientation"},
    };
    for (const auto& [axis, error] : cases) {
        SCOPED_TRACE(error);
        // An assertion that ends the test, because the next line reads error(), which is there
        // only when the list was refused.
        ASSERT_FALSE(axis);
        EXPECT_NE(axis.error().find(error), std::string::npos) << axis.error();
    }
}

// Values come out in a fixed order whatever the order asked for: "pad,phone" gives phone first,
// and "2-4,1" gives 1, 2, 3, 4. The six orientations of "all" fit with 0 and 7 being refused
// above.
TEST(MatrixAxisTest, IdiomAndOrientationLists) {
    EXPECT_EQ(MatrixAxis::idioms("pad,phone").value(), (Strings{"phone", "pad"}));
    EXPECT_EQ(MatrixAxis::idioms("all").value(), (Strings{"phone", "pad"}));
    EXPECT_EQ(MatrixAxis::idioms("pad").value(), (Strings{"pad"}));
    EXPECT_EQ(MatrixAxis::orientations("3,1").value(), (Strings{"1", "3"}));
    EXPECT_EQ(MatrixAxis::orientations("2-4,1").value(), (Strings{"1", "2", "3", "4"}));
    EXPECT_EQ(MatrixAxis::orientations("all").value().size(), 6u);
}

// The release varies slowest and the orientation fastest, so with two releases and two idioms
// index 1 is 8.2 pad and index 2 is 9.3 phone. An empty orientation list means no such axis: it
// multiplies by one, not by zero, and leaves the setting out.
TEST(MatrixCombinationTest, EveryReleaseWithEveryIdiomWithEveryOrientation) {
    auto plain = sim::MatrixCombination::every({"8.2", "9.3"}, {"phone", "pad"}, {});
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_EQ(plain[1].name(), "8.2 pad");
    EXPECT_EQ(plain[2].deviceSettings(), (Strings{"ios=9.3", "idiom=phone"}));
    auto turned = sim::MatrixCombination::every({"8.2"}, {"pad"}, {"1", "3"});
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_EQ(turned[1].name(), "8.2 pad orientation 3");
    EXPECT_EQ(turned[1].deviceSettings(), (Strings{"ios=8.2", "idiom=pad", "orientation=3"}));
}

const Strings kScript = {"boot", "", "# a comment", "  activator send test.block", "expect a == 1"};

// The 30 is the time limit in seconds that the message of a run over time has to quote.
MatrixRow rowOf(const sim::ChildProcess::Ending& ending) {
    return MatrixRow::fromEnding({"8.2", "phone", std::nullopt}, ending, kScript, 30);
}

TEST(MatrixRowTest, ARunsEndingNamesItsResultLineAndWhatTheStateHeld) {
    sim::ChildProcess::Ending passed{.exitCode = 0, .lastLine = R"({"line":5,"answer":"ok"})"};
    EXPECT_EQ(rowOf(passed).result, MatrixRow::Result::pass);

    // The raw strings join into a single line of JSON, since an ending carries just the last line
    // a run printed.
    sim::ChildProcess::Ending failed{
        .exitCode = 1,
        .lastLine = R"({"line":5,"command":"expect a == 1","error":"expect a == 1: the state )"
                    R"(has 0","exit":1,"kind":"failed","held":0})"};
    auto row = rowOf(failed);
    EXPECT_EQ(row.result, MatrixRow::Result::failed);
    EXPECT_EQ(row.line, 5);
    EXPECT_EQ(row.command, "expect a == 1");
    // Held is compared as a JSON number: a state that held 0 must not turn into the text "0" or
    // into no value.
    EXPECT_EQ(row.held, nlohmann::json(0));

    // The exit code is 2 in all four cases, so kind alone has to tell them apart. Both script and
    // device count as a bad script.
    const std::pair<const char*, MatrixRow::Result> kinds[] = {
        {"script", MatrixRow::Result::badScript},
        {"device", MatrixRow::Result::badScript},
        {"hung", MatrixRow::Result::hung},
        {"crashed", MatrixRow::Result::crashed},
    };
    for (const auto& [kind, result] : kinds) {
        SCOPED_TRACE(kind);
        sim::ChildProcess::Ending ending{
            .exitCode = 2,
            .lastLine = std::string(R"({"line":4,"command":"activator send test.block",)") +
                        R"("error":"it went wrong","exit":2,"kind":")" + kind + "\"}"};
        auto failing = rowOf(ending);
        EXPECT_EQ(failing.result, result);
        EXPECT_EQ(failing.line, 4);
        EXPECT_EQ(failing.message, "it went wrong");
        // The line has no held key, so the row must not claim that the state held something.
        EXPECT_FALSE(failing.held);
    }
}

TEST(MatrixRowTest, AFailedExpectationOnAnObjectCarriesWhatDiffered) {
    sim::ChildProcess::Ending failed{
        .exitCode = 1,
        .lastLine = R"({"line":5,"command":"expect a == {\"b\":1}","error":"expect a == )"
                    R"({\"b\":1}: 1 difference","exit":1,"kind":"failed","held":{"b":2},)"
                    R"("diff":[{"path":"/a/b","expected":1,"actual":2}]})"};
    auto row = rowOf(failed);
    // The differences are kept as parsed JSON and passed on to rowJSON unchanged.
    EXPECT_EQ(row.diff, nlohmann::json::parse(R"([{"path":"/a/b","expected":1,"actual":2}])"));
    EXPECT_EQ(sim::MatrixReport::rowJSON(row)["diff"], row.diff);
    // Without a diff key the field stays null, which keeps "nothing was compared" distinct from an
    // empty list of differences.
    EXPECT_TRUE(rowOf({.exitCode = 1, .lastLine = R"({"line":5,"error":"no","kind":"failed"})"})
                    .diff.is_null());
}

TEST(MatrixRowTest, ACrashCarriesItsStack) {
    // The raw strings need the delimiter j because the text contains a closing parenthesis
    // followed by a quote, as in giveUp()", which would end a plain raw string early.
    const std::string stack = R"j([{"function":"giveUp()","file":"/src/Tweak.cpp","line":80,)j"
                              R"j("address":"0x10","module":"/r/Tweak.dylib"}])j";
    sim::ChildProcess::Ending crashed{
        .exitCode = 2,
        .lastLine = R"j({"line":4,"command":"activator send test.abort","error":"SpringBoard )j"
                    R"j(died (killed by signal 6)","exit":2,"kind":"crashed","stack":)j" +
                    stack + "}"};
    auto row = rowOf(crashed);
    EXPECT_EQ(row.stack, nlohmann::json::parse(stack));
    EXPECT_EQ(sim::MatrixReport::rowJSON(row)["stack"], row.stack);
    // What is no stack is not taken for one.
    for (const char* odd : {R"("stack":[])", R"("stack":[1])", R"("stack":"x")"}) {
        SCOPED_TRACE(odd);
        sim::ChildProcess::Ending ending{
            .exitCode = 2,
            .lastLine = std::string(R"({"line":4,"error":"e","kind":"crashed",)") + odd + "}"};
        // An empty list, a list of numbers and a plain string all leave the stack null, so code
        // that prints frames meets either null or a list that passed this check.
        EXPECT_TRUE(rowOf(ending).stack.is_null());
    }
}

// Kind script alone would make this a bad script. The died entry outranks it, since the missing
// key may follow from the dead process, and the message names both. The choice also shows in the
// report's exit code, which is 1 for a crash and 2 for a bad script.
TEST(MatrixRowTest, AScriptThatGoesWrongOnceAProcessDiedIsACrash) {
    sim::ChildProcess::Ending ending{
        .exitCode = 2,
        .lastLine = R"({"line":5,"command":"expect a == 1","error":"the state has no key 'a'",)"
                    R"("exit":2,"kind":"script","died":{"SpringBoard":"killed by signal 6"}})"};
    auto row = rowOf(ending);
    EXPECT_EQ(row.result, MatrixRow::Result::crashed);
    EXPECT_EQ(row.message, "the state has no key 'a'; SpringBoard had died (killed by signal 6)");
}

TEST(MatrixRowTest, ARunEndedFromOutsideStoppedOnTheCommandAfterItsLastAnswer) {
    sim::ChildProcess::Ending late{.overTime = true,
                                   .lastLine = R"({"line":1,"command":"boot","answer":null})"};
    auto hung = rowOf(late);
    EXPECT_EQ(hung.result, MatrixRow::Result::hung);
    EXPECT_EQ(hung.line, 4);
    EXPECT_EQ(hung.command, "activator send test.block");
    EXPECT_NE(hung.message.find("limit of 30 s"), std::string::npos) << hung.message;

    sim::ChildProcess::Ending killed{.signal = 11, .errorText = "one\ntwo\n"};
    auto crashed = rowOf(killed);
    EXPECT_EQ(crashed.result, MatrixRow::Result::crashed);
    EXPECT_EQ(crashed.line, 1); // nothing answered: the first command
    EXPECT_NE(crashed.message.find("signal 11"), std::string::npos) << crashed.message;
    // The error output is kept whole, with both lines and the final newline, as it may be the only
    // account of a run that answered nothing.
    EXPECT_EQ(crashed.console, "one\ntwo\n");

    // No time limit, no signal and no answer line, just exit code 2: the run was refused before
    // its first command. The message is then taken from the error output, without its final
    // newline.
    sim::ChildProcess::Ending refused{.exitCode = 2,
                                      .errorText = "halvio: --device ios= takes a release\n"};
    auto bad = rowOf(refused);
    EXPECT_EQ(bad.result, MatrixRow::Result::badScript);
    EXPECT_EQ(bad.message, "halvio: --device ios= takes a release");
}

// The 9.3 and pad set here appear in the table, JUnit and JSON texts expected further down, so
// changing them breaks those tests too.
MatrixRow rowWith(MatrixRow::Result result) {
    MatrixRow row;
    row.combination = {"9.3", "pad", std::nullopt};
    row.result = result;
    return row;
}

// A bad script decides the exit code wherever it stands in the list: both failed then badScript
// and badScript then hung, pass give 2. Without one, a single row that did not pass is enough for
// 1.
TEST(MatrixReportTest, ExitsZeroOnlyWhenEveryRowPassedAndTwoForABadScriptAnywhere) {
    using R = MatrixRow::Result;
    const std::pair<std::vector<R>, int> cases[] = {
        {{R::pass, R::pass}, 0},        {{R::pass, R::failed}, 1},
        {{R::hung, R::pass}, 1},        {{R::crashed}, 1},
        {{R::failed, R::badScript}, 2}, {{R::badScript, R::hung, R::pass}, 2},
    };
    for (const auto& [results, exit] : cases) {
        std::vector<MatrixRow> rows;
        for (auto result : results)
            rows.push_back(rowWith(result));
        EXPECT_EQ(sim::MatrixReport(rows, "s.halvio", 1, 2).exitCode(), exit);
    }
}

TEST(MatrixReportTest, TheSummaryCountsEveryResultThatOccurred) {
    using R = MatrixRow::Result;
    std::vector<MatrixRow> rows = {rowWith(R::pass), rowWith(R::hung), rowWith(R::hung),
                                   rowWith(R::failed)};
    // The time is given to one decimal, so 2.04 becomes 2.0. The counts follow a fixed order, with
    // failed before hung although the hung rows come first here, and results with no row are left
    // out.
    EXPECT_EQ(sim::MatrixReport(rows, "s.halvio", 2.04, 4).summary(),
              "s.halvio: 4 combinations: 1 pass, 1 failed expect, 2 hung (2.0 s, 4 at once)");
}

// A failed row whose line, message and console hold markup, control characters and bytes that
// are not UTF-8, as a run may print them.
MatrixRow rowWithMarkup() {
    auto row = rowWith(MatrixRow::Result::failed);
    row.line = 3;
    row.command = "expect title == \"<b>&'\"";
    row.message = row.command + ": the state has \"\x01\xff\"";
    row.console = "SpringBoard: \x1b[31m<red>\n<script>alert(1)</script>\n";
    return row;
}

TEST(MatrixReportTest, JUnitTextHoldsNoMarkupControlOrInvalidBytesFromARun) {
    auto xml = sim::MatrixReport({rowWithMarkup()}, "s&t.halvio", 1, 1).junit();
    EXPECT_NE(xml.find("classname=\"s&amp;t.halvio\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("&quot;&lt;b&gt;&amp;&apos;&quot;"), std::string::npos) << xml;
    // XML 1.0 does not allow these control characters even as character references, so escaping
    // them would still leave a document that parsers reject. They have to be gone from the output.
    EXPECT_EQ(xml.find('\x01'), std::string::npos);
    EXPECT_EQ(xml.find('\x1b'), std::string::npos);
    // The byte 0xFF never occurs in valid UTF-8, so finding one would mean that a run's bytes were
    // copied through unchecked.
    EXPECT_EQ(xml.find('\xff'), std::string::npos);
    // This text comes from the console, whereas the escaped fragment above comes from the command,
    // so both sources are covered.
    EXPECT_EQ(xml.find("<red>"), std::string::npos);
}

MatrixRow rowThatDiffered() {
    auto row = rowWith(MatrixRow::Result::failed);
    row.line = 7;
    row.command = R"(expect overlay has {"alpha": 0.2, "colour": "red"})";
    row.message = row.command + ": 2 differences";
    // The visible key is in held but not in diff. The test below searches for that word to see
    // whether the whole held value slipped into a report.
    row.held = {{"alpha", 0.1}, {"visible", true}};
    // The second entry has no actual value, which stands for a key the state lacks. The reports
    // must print it as none.
    row.diff = nlohmann::json::parse(R"([{"path": "/overlay/alpha", "expected": 0.2,
        "actual": 0.1}, {"path": "/overlay/colour", "expected": "red"}])");
    return row;
}

// A failed expectation on an object shows what differed, not the whole value the state held.
TEST(MatrixReportTest, AFailedExpectationOnAnObjectShowsOnlyWhatDiffered) {
    sim::MatrixReport report({rowThatDiffered()}, "s.halvio", 1, 1);
    // In the table the differences share the row's single line, separated by semicolons. Expected
    // values keep their JSON form, so a string shows its quotes and cannot be confused with a bare
    // word such as none.
    const std::string what = R"(expect overlay has {"alpha": 0.2, "colour": "red"}: 2 )"
                             R"(differences: /overlay/alpha: expected 0.2, actual 0.1; )"
                             R"(/overlay/colour: expected "red", actual none)";
    EXPECT_NE(report.table().find(what + "\n"), std::string::npos) << report.table();
    EXPECT_EQ(report.table().find("visible"), std::string::npos) << report.table();
    auto junit = report.junit();
    // Columns are padded by the width of the text before it is escaped: expected "red" has 14
    // characters and gets 2 spaces, while expected 0.2 has 12 and gets 4. Padding after escaping
    // would count &quot; as six characters and misalign them.
    EXPECT_NE(junit.find("/overlay/alpha   expected 0.2    actual 0.1\n"
                         "/overlay/colour  expected &quot;red&quot;  actual none"),
              std::string::npos)
        << junit;
    EXPECT_EQ(junit.find("the state has"), std::string::npos) << junit;
    auto page = sim::MatrixPage::html(report);
    // A missing value is plain text outside a code element, so it looks different from a value
    // that is the string "none".
    EXPECT_NE(page.find("<tr><td><code>/overlay/colour</code></td><td><code>&quot;red&quot;"
                        "</code></td><td>none</td></tr>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("visible"), std::string::npos);
}

// A crashed row says where the crash struck in its line, and frame by frame in JUnit and on the
// page.
TEST(MatrixReportTest, ACrashedRowNamesWhereItStruck) {
    auto row = rowWith(MatrixRow::Result::crashed);
    row.line = 4;
    row.command = "activator send test.abort";
    row.message = "SpringBoard died (killed by signal 6)";
    // The first frame has no source file and the next two do. The table names the first one that
    // has a file, giveUp(), and not the innermost frame raise. A frame without a file is shown
    // with its module instead.
    row.stack = nlohmann::json::parse(R"j([
        {"function": "raise", "address": "0x7f10", "module": "/lib/libc.so.6"},
        {"function": "giveUp()", "file": "/src/Tweak.cpp", "line": 80, "address": "0x5500",
         "module": "/r/Tweak.dylib"
},
        {"function": "main", "file": "/src/main.cpp", "line": 38, "address": "0x5510",
         "module": "/b/halvio-host"}])j");
    sim::MatrixReport report({row}, "s.halvio", 1, 1);
    EXPECT_NE(report.table().find("activator send test.abort: SpringBoard died (killed by signal "
                                  "6) in giveUp() at /src/Tweak.cpp:80\n"),
              std::string::npos)
        << report.table();
    EXPECT_NE(report.junit().find("#0 raise in /lib/libc.so.6\n#1 giveUp() at /src/Tweak.cpp:80\n"
                                  "#2 main at /src/main.cpp:38\n"),
              std::string::npos)
        << report.junit();
    // Ordered lists in HTML number from 1 by default, so start="0" is needed for the page to give
    // frames the same numbers as JUnit does.
    EXPECT_NE(sim::MatrixPage::html(report).find(
                  "<ol class=\"stack\" start=\"0\"><li><code>raise in /lib/libc.so.6</code>"
                  "</li><li><code>giveUp() at /src/Tweak.cpp:80</code></li>"),
              std::string::npos);
}

// The table's lines are held to the width given by cutting what went wrong, a whole character
// at a time; the JSON keeps the whole text.
TEST(MatrixReportTest, TheTableIsCutToTheWidthGiven) {
    auto row = rowWith(MatrixRow::Result::badScript);
    row.line = 12;
    row.command = "say";
    // Each of the three accented letters takes two bytes in UTF-8, so a cut that counted bytes
    // could split one or come out at the wrong width.
    row.message = std::string(100, 'x') + "\u00e9\u00e9\u00e9" + std::string(50, 'y');
    sim::MatrixReport report({row, rowWith(MatrixRow::Result::pass)}, "s.halvio", 1, 1);
    auto lines = [](const std::string& text) {
        Strings found;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            found.push_back(line);
        return found;
    };
    // Counts characters by skipping UTF-8 continuation bytes, which have the top bits 10. The two
    // bytes of an accented letter thus count once.
    auto characters = [](const std::string& text) {
        return std::count_if(text.begin(), text.end(),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    // release, idiom, result and line take 34 columns before what went wrong.
    const auto whole = lines(report.table());
    EXPECT_EQ(whole[1], "9.3      pad    bad script  12    say: " + row.message);
    // The 34 leading columns are taken off the width first. At 80 that leaves 46: 5 for "say: ",
    // 38 letters and 3 dots. At 143 it leaves 109: 5, 100 letters, one accented letter and 3 dots.
    // At 40 only 6 would remain, so the minimum of 20 applies: 5, 12 and 3.
    const std::pair<std::size_t, std::string> cases[] = {
        {80, "say: " + std::string(38, 'x') + "..."},
        {143, "say: " + std::string(100, 'x') + "\u00e9..."},
        {40, "say: " + std::string(12, 'x') + "..."}, // never narrower than 20 characters
        {1000, "say: " + row.message},
    };
    for (const auto& [width, what] : cases) {
        SCOPED_TRACE(width);
        const auto cut = lines(report.table(width));
        // One header and two rows. The lines are indexed next, so a wrong count has to end the
        // test here.
        ASSERT_EQ(cut.size(), 3u);
        EXPECT_EQ(cut[1], "9.3      pad    bad script  12    " + what);
        // 54 is the 34 leading columns plus the minimum of 20, the narrowest a line is held to
        // when the width asked for is smaller.
        EXPECT_LE(characters(cut[1]), static_cast<long>(std::max<std::size_t>(width, 54)));
        // A passing row ends right after its result, without padding for the empty columns.
        EXPECT_EQ(cut[2], "9.3      pad    pass");
    }
    EXPECT_EQ(sim::MatrixReport::rowJSON(row)["message"], row.message);
}

// What a run printed reaches the page as text, never as markup of its own.
TEST(MatrixPageTest, ARunsTextIsEscapedAndItsBadBytesReplaced) {
    auto page = sim::MatrixPage::html(sim::MatrixReport({rowWithMarkup()}, "s&t.halvio", 1, 1));
    // The page writes an apostrophe as &#39; where the JUnit text has &apos;, so the two
    // expectations differ on purpose.
    EXPECT_NE(page.find("&quot;&lt;b&gt;&amp;&#39;&quot;"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << page;
    EXPECT_NE(page.find("s&amp;t.halvio"), std::string::npos);
    // The one script is the report's own, which draws the plots.
    EXPECT_EQ(page.find("<script"), page.rfind("<script")) << page;
    // Equal first and last positions would also hold if there were no script element at all, so
    // its presence is checked separately.
    EXPECT_NE(page.find("<script type=\"module\">"), std::string::npos);
    // This holds only as long as the page's own markup uses no b element.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find('\xff'), std::string::npos);
    EXPECT_NE(page.find("\xEF\xBF\xBD"), std::string::npos); // U+FFFD
}

} // namespace

// The scripts the test writes, read as the matrix reads them.
class ScriptFiles : public ScriptFolder {
  protected:
    sim::MatrixScript script(const std::string& text) {
        auto read = sim::MatrixScript::read("s.halvio", write("s.halvio", text));
        EXPECT_TRUE(read) << read.error();
        return *read;
    }
};

using MatrixScriptTest = ScriptFiles;

// A script that sets its release or idiom has one row where the matrix would have many, and its
// rows say so; the combination's own settings leave out what the script sets.
TEST_F(MatrixScriptTest, AnAxisTheScriptSetsItselfHasTheScriptsValueAlone) {
    const Strings releases = {"7.1", "9.3", "13.0"}, idioms = {"phone", "pad"};
    auto plain = script("boot\n").combinations(releases, idioms, {});
    EXPECT_EQ(plain.size(), 6u);
    EXPECT_TRUE(plain[0].pinned.empty());

    // The script's 8.2 is not among the releases asked for and still replaces all three, leaving
    // one release times two idioms. Brightness is no axis, so it is not listed among the pinned
    // values.
    auto pinned =
        script("device ios=8.2 brightness=0.3\nboot\n").combinations(releases, idioms, {});
    ASSERT_EQ(pinned.size(), 2u);
    EXPECT_EQ(pinned[0].name(), "8.2 phone");
    EXPECT_EQ(pinned[1].name(), "8.2 pad");
    EXPECT_EQ(pinned[1].pinned, (std::map<std::string, std::string>{{"ios", "8.2"}}));
    EXPECT_EQ(pinned[1].deviceSettings(), Strings{"idiom=pad"});

    // By its CoreFoundation number it stands at the newest release that number reaches.
    auto byNumber = script("device cf=1241 idiom=pad\n").combinations(releases, idioms, {"1", "3"});
    // Release and idiom are both pinned, so only the two orientations multiply, and the
    // orientation is the one setting left for the combination to pass on.
    ASSERT_EQ(byNumber.size(), 2u);
    EXPECT_EQ(byNumber[0].name(), "9.0 pad orientation 1");
    EXPECT_EQ(byNumber[0].deviceSettings(), Strings{"orientation=1"});

    // The orientation is the script's anyway where it is no axis.
    auto turned = script("device orientation=3\n");
    EXPECT_TRUE(turned.combinations(releases, idioms, {})[0].pinned.empty());
    // With an orientation axis the script's own value replaces both entries: three releases times
    // two idioms times one, 6 rows and not 12.
    EXPECT_EQ(turned.combinations(releases, idioms, {"1", "2"}).size(), 6u);
}

// A guard may hold in some combinations and not in others, so an axis set behind one would have no
// single value to pin. Other settings may be guarded, as the brightness line below shows.
TEST_F(MatrixScriptTest, ABadGuardOrAGuardedAxisSettingIsRefusedWithItsLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"boot\nexpect@9.0 brightness == 0.5\n", "s.halvio:2: '9.0' is no condition"},
        {"device@pad ios=8.2\n", "s.halvio:1: a guarded device line sets ios="},
    };
    for (const auto& [text, error] : cases) {
        auto read = sim::MatrixScript::read("s.halvio", write("s.halvio", text));
        ASSERT_FALSE(read) << text;
        EXPECT_TRUE(read.error().starts_with(error)) << read.error();
    }
    EXPECT_TRUE(
        sim::MatrixScript::read("s.halvio", write("s.halvio", "device@pad brightness=1\n")));
    // This file was never written, and reading it has to fail instead of giving an empty script.
    EXPECT_FALSE(sim::MatrixScript::read("gone.halvio", folder_ / "gone.halvio"));
}

// Pinned values only mark the row. The release and idiom still come from rowWith, so a pinned ios
// should be 9.3 to agree with them.
MatrixRow scriptRow(const std::string& script, MatrixRow::Result result,
                    std::map<std::string, std::string> pinned = {}) {
    auto row = rowWith(result);
    row.script = script;
    row.combination.pinned = std::move(pinned);
    return row;
}

TEST(MatrixReportTest, RowsOfManyScriptsNameTheirScriptAndPinnedValuesAreMarked) {
    using R = MatrixRow::Result;
    sim::MatrixReport report({scriptRow("a.halvio", R::pass), scriptRow("b.halvio", R::failed),
                              scriptRow("b.halvio", R::pass, {{"ios", "9.3"}})},
                             "2 scripts", 1, 16);
    const auto table = report.table();
    // The script column appears because the rows name scripts; rows without one start at the
    // release. Columns grow to their widest cell plus two spaces, so "9.3 (pinned)" moves idiom
    // further right than in the tables above.
    EXPECT_TRUE(table.starts_with("script    release       idiom  result")) << table;
    EXPECT_NE(table.find("b.halvio  9.3 (pinned)  pad    pass"), std::string::npos) << table;
    EXPECT_EQ(report.scripts(), (Strings{"a.halvio", "b.halvio"}));
    // "N at once" never counts more than the rows.
    EXPECT_NE(report.summary().find("(1.0 s, 3 at once)"), std::string::npos) << report.summary();

    const auto xml = report.junit();
    // Rows are grouped into one suite per script, each with its own counts: b.halvio has two rows,
    // of which one failed.
    EXPECT_NE(xml.find("<testsuite name=\"a.halvio\" tests=\"1\" failures=\"0\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testsuite name=\"b.halvio\" tests=\"2\" failures=\"1\""),
              std::string::npos);
    EXPECT_NE(xml.find("name=\"9.3 pad (pinned ios=9.3)\""), std::string::npos);

    const auto json = sim::MatrixReport::rowJSON(report.rows()[2]);
    EXPECT_EQ(json["script"], "b.halvio");
    EXPECT_EQ(json["pinned"], nlohmann::json({{"ios", "9.3"}}));
}

// What the results folder keeps of a row reads back as the same row.
TEST(MatrixReportTest, AKeptRowReadsBackWhole) {
    // Give a new field a distinct value here too, since one left at its default would compare
    // equal even if reading it back lost it.
    auto row = rowWith(MatrixRow::Result::failed);
    row.line = 3;
    row.command = "expect a == 1";
    row.message = "expect a == 1: the state has 0";
    row.console = "SpringBoard: hello\n";
    row.script = "suite/m.halvio";
    row.place = 7;
    row.combination.orientation = "3";
    row.combination.pinned = {{"idiom", "pad"}};
    row.held = nlohmann::json({{"visible", false}});
    row.trace = "traces/m.halvio/9.3-pad-orientation-3.halviotrace";
    row.levels = {0.5, 0.55};
    row.levelTimes = {0, 1.5};
    row.expected = {{"path", "a"}, {"op", "=="}, {"value", "1"}};
    row.traceTime = 1.5;
    row.traceLine = 3;
    row.traceNote = "a note";
    auto kept = sim::MatrixReport::keptJSON(row);
    // The row goes through text and back, as it would through a file, so a value that does not
    // survive being written out is caught as well.
    auto read = sim::MatrixReport::rowOf(nlohmann::json::parse(jsonText(kept)));
    ASSERT_TRUE(read) << read.error();
    // Comparing the JSON of both rows covers the kept fields at once and needs no equality
    // operator on MatrixRow.
    EXPECT_EQ(sim::MatrixReport::keptJSON(*read), kept);
    EXPECT_EQ(read->combination.name(), "9.3 pad orientation 3");

    kept.erase("release");
    EXPECT_FALSE(sim::MatrixReport::rowOf(kept));
    // Built afresh because the release was erased from the last copy. The unknown result is then
    // the only thing wrong, and the error has to be about that.
    kept = sim::MatrixReport::keptJSON(row);
    kept["result"] = "fine";
    auto unknown = sim::MatrixReport::rowOf(kept);
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("'fine' is no result"), std::string::npos) << unknown.error();
}
