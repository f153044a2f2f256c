/*
 * Exercises the parts that explore the simulator with generated sessions, without booting a
 * device: states and answers are written by hand as JSON. Promises and ExtensionModel judge one
 * line at a time from the states before and after it, and both must be fed a session's lines in
 * order because they depend on what came earlier. Shrinker is given small trial functions in place
 * of real runs, so the smallest case is known beforehand. Generator and corpus tests check that a
 * seed fixes the outcome and that the lines made are known commands.
 */
#include <explore/Corpus.h>
#include <explore/Coverage.h>
#include <explore/ExtensionModel.h>
#include <explore/Prediction.h>
#include <explore/Promises.h>
#include <explore/SessionGenerator.h>
#include <explore/SessionModel.h>
#include <explore/Shrinker.h>
#include <explore/StoredValue.h>
#include <runner/CommandTable.h>
#include <script/ScriptLine.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

using nlohmann::json;
using sim::explore::Corpus;
using sim::explore::Coverage;
using sim::explore::ExtensionModel;
using sim::explore::Prediction;
using sim::explore::Promises;
using sim::explore::Session;
using sim::explore::SessionGenerator;
using sim::explore::SessionModel;
using sim::explore::Shrinker;
using sim::explore::StoredValue;
using Strings = std::vector<std::string>;

// A line that does not split gives no words instead of an error, so a test that needs the reason
// calls splitScriptLine itself.
std::vector<std::string> words(const std::string& line) {
    auto split = sim::splitScriptLine(line);
    return split ? split->words : std::vector<std::string>{};
}

// A booted device's state, with the fields the promises read.
json deviceState(json fields = json::object()) {
    json state = {{"booted", true},
                  {"time", 0},
                  {"release", "9.3"},
                  {"processes", {{"SpringBoard", "running"}, {"Settings", "running"}}},
                  {"brightness", 0.5},
                  {"front", nullptr},
                  {"locked", false},
                  {"overlay", {{"visible", false}, {"frame", {0, 0, 375, 667}}}},
                  {"settingsFile", nullptr}};
    // The update replaces top-level fields whole and does not merge into them: a case that gives
    // "overlay" must give its frame as well as its visibility.
    state.update(fields);
    return state;
}

json shown(json fields = json::object()) {
    // A caller's own overlay is kept, which is how a case shows one with an alpha of 0.0. The
    // other callers get a visible overlay over the full 375 by 667 frame.
    if (!fields.contains("overlay"))
        fields["overlay"] = {{"visible", true}, {"alpha", 0.1}, {"frame", {0, 0, 375, 667}}};
    return deviceState(fields);
}

// One judged line with the states on either side of it and the answer it gave, null where it gave
// none.
struct Case {
    const char* name;
    Strings earlier; // lines the session ran before, each leaving the state as it found it
    std::string line;
    json answer, before, after;
    std::string broken; // the promise, empty for none
};

// Each case's earlier lines are learnt with the state before it, and its line judged.
template <std::size_t N> void run(const Promises& promises, const Case (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a fresh model, so a finger put down or a crash in one case cannot
        // excuse the next.
        SessionModel model;
        for (const auto& line : c.earlier)
            model.observe(words(line), c.before, c.before);
        auto broken = promises.check(model, {words(c.line), c.answer, c.before, c.after});
        // An unbroken promise is compared as an empty name, so one expectation covers both a
        // missed break and a false one.
        EXPECT_EQ(broken ? broken->promise : "", c.broken) << (broken ? broken->message : "");
        if (broken) {
            EXPECT_FALSE(broken->message.empty());
        }
    }
}

// The range cases turn on where the level stood before and what the line was. A step from 0.98 to
// 1.03 passes, while one from 1 to 1.05 breaks the promise. A swipe may pass the top and reach
// 1.04 while the finger is down, but a front change that leaves 1.3 standing breaks it.
TEST(ExplorePromisesTest, EachPromiseBreaksWhereItMustHoldAndNowhereElse) {
    // Only SpringBoard has died here. The same state breaks "alive" after an ordinary event, yet
    // passes when the session ran the crash, whether in the judged line or an earlier one.
    const json died = {{"SpringBoard", "died (killed by signal 11)"}, {"Settings", "running"}};
    const json file = {{"lumaStep", true}, {"Increment", 0.1}};
    // The overlay cases differ in what excuses an overlay that stays: a file with enabled false
    // for the second event, a locked device for the front change. For the long press it is an
    // alpha of 0.0, a wait of 0.1 where 0.5 breaks the promise, or a finger that moved 40 points
    // first.
    const Case cases[] = {
        {"a death nobody asked for",
         {},
         "activator send x",
         "handled",
         deviceState(),
         deviceState({{"processes", died}}),
         "alive"},
        {"the session's own crash",
         {},
         "crash springboard",
         "",
         deviceState(),
         deviceState({{"processes", died}}),
         ""},
        {"dead since the session's crash",
         {"crash springboard"},
         "wait 1",
         nullptr,
         deviceState({{"processes", died}}),
         deviceState({{"processes", died}}),
         ""},
        {"NaN held in the state",
         {},
         "wait 1",
         nullptr,
         deviceState(),
         deviceState({{"brightness", std::nan("")}}),
         "json"},
        {"a key lost at a write",
         {},
         "defaults write com.tovalde.halviopro enabled -bool true",
         nullptr,
         deviceState({{"settingsFile", file}}),
         deviceState({{"settingsFile", {{"lumaStep", true}}}}),
         "keys"},
        {"a key deleted",
         {},
         "defaults delete com.tovalde.halviopro Increment",
         nullptr,
         deviceState({{"settingsFile", file}}),
         deviceState({{"settingsFile", {{"lumaStep", true}}}}),
         ""},
        {"the file removed",
         {},
         "file remove /var/mobile/Library/Preferences/com.tovalde.halviopro.plist",
         nullptr,
         deviceState({{"settingsFile", file}}),
         deviceState(),
         ""},
        {"a second event leaves the overlay",
         {},
         "activator send com.tovalde.halviopro",
         "unhandled",
         shown(),
         shown(),
         "overlay"},
        {"a second event while disabled",
         {},
         "activator send com.tovalde.halviopro",
         "unhandled",
         shown({{"settingsFile", {{"enabled", false}}}}),
         shown({{"settingsFile", {{"enabled", false}}}}),
         ""},
        {"a front change leaves the overlay",
         {},
         "front com.example.game",
         nullptr,
         shown(),
         shown({{"front", "com.example.game"}}),
         "overlay"},
        {"a front change while locked",
         {},
         "front com.example.game",
         nullptr,
         shown({{"locked", true}}),
         shown({{"locked", true}, {"front", "com.example.game"}}),
         ""},
        {"a long press leaves the overlay",
         {"activator send com.tovalde.halviopro", "touch down 100 400"},
         "wait 0.5",
         nullptr,
         shown(),
         shown({{"time", 0.5}}),
         "overlay"},
        {"a press through an overlay too faint to touch",
         {"activator send com.tovalde.halviopro", "touch down 100 400"},
         "wait 0.5",
         nullptr,
         shown({{"overlay", {{"visible", true}, {"alpha", 0.0}, {"frame", {0, 0, 375, 667}}}}}),
         shown({{"overlay", {{"visible", true}, {"alpha", 0.0}, {"frame", {0, 0, 375, 667}}}},
                {"time", 0.5}}),
         ""},
        {"a press too short",
         {"activator send com.tovalde.halviopro", "touch down 100 400"},
         "wait 0.1",
         nullptr,
         shown(),
         shown({{"time", 0.1}}),
         ""},
        {"a press that moved",
         {"activator send com.tovalde.halviopro", "touch down 100 400", "touch move 140 400"},
         "wait 0.5",
         nullptr,
         shown(),
         shown({{"time", 0.5}}),
         ""},
        {"a level out of range after a front change",
         {},
         "front com.example.game",
         nullptr,
         deviceState({{"brightness", 1.3}}),
         deviceState({{"brightness", 1.3}, {"front", "com.example.game"}}),
         "range"},
        {"a level corrected at a front change",
         {},
         "front com.example.game",
         nullptr,
         deviceState({{"brightness", 1.3}}),
         deviceState({{"brightness", 1}, {"front", "com.example.game"}}),
         ""},
        {"a level out of range mid-swipe",
         {"touch down 100 400"},
         "touch move 110 400",
         nullptr,
         deviceState({{"brightness", 0.99}}),
         deviceState({{"brightness", 1.04}}),
         ""},
        {"a level out of range after a step",
         {},
         "activator send com.tovalde.brightnesslistener.up",
         "handled",
         deviceState({{"brightness", 0.98}}),
         deviceState({{"brightness", 1.03}}),
         ""},
        {"a step from the top not put back",
         {},
         "activator send com.tovalde.brightnesslistener.up",
         "handled",
         deviceState({{"brightness", 1}}),
         deviceState({{"brightness", 1.05}}),
         "range"},
        {"a level that is no number",
         {},
         "brightness 0.5",
         nullptr,
         deviceState(),
         deviceState({{"brightness", "nan"}}),
         "finite"},
        {"no number after a written nan",
         {"defaults write com.tovalde.halviopro Increment -float nan"},
         "wait 1",
         nullptr,
         deviceState(),
         deviceState({{"brightness", "nan"}}),
         ""},
        {"a swipe that jumps",
         {"touch down 100 400"},
         "touch move 110 400",
         nullptr,
         deviceState(),
         deviceState({{"brightness", 1}}),
         "swipe"},
        {"a swipe as far as the finger",
         {"touch down 100 400"},
         "touch move 110 400",
         nullptr,
         deviceState(),
         deviceState({{"brightness", 0.55}}),
         ""},
    };
    // The directory must not exist: with no settings file under the root there is nothing to
    // parse, so "plist" cannot break in place of the promise a case names.
    const Promises promises(std::filesystem::temp_directory_path() / "no-such-halvio-root");
    run(promises, cases);
}

TEST(ExplorePromisesTest, AMoveOnTheOverlaySetsTheLevelByItsOrientationsRowAndMode) {
    const Strings down = {"activator send com.tovalde.halviopro", "touch down 100 400"};
    // Sets both orientations alike, so that a row does not depend on which of them the release
    // reads. The iOS 8 row sets them apart on purpose: 5 for the device would mean no change, and
    // 1 for the interface gives the upright result.
    auto turned = [](int orientation, json fields = json::object()) {
        fields["orientation"] = orientation;
        fields["interfaceOrientation"] = orientation;
        return shown(fields);
    };
    const json vertical = {{"settingsFile", {{"landscape", false}}}};
    // Upright, 10 points to the right raise the level by 0.05, or 0.005 a point, so 0.55 is kept
    // and 0.56 is already too far. In orientation 3 the same rate applies to y, where 20 points
    // give 0.1. In vertical mode upside down, 30 points down the screen give 0.1, a slower rate.
    // From 1.3 the move goes on to 1.35, with no clamping in mid-swipe.
    const Case cases[] = {
        {"horizontal, upright", down, "touch move 110 400", nullptr, turned(1),
         turned(1, {{"brightness", 0.55}}), ""},
        {"a step too far", down, "touch move 110 400", nullptr, turned(1),
         turned(1, {{"brightness", 0.56}}), "swipe"},
        {"turned, the other axis counts", down, "touch move 100 420", nullptr, turned(3),
         turned(3, {{"brightness", 0.6}}), ""},
        {"turned, the old axis counted", down, "touch move 110 400", nullptr, turned(3),
         turned(3, {{"brightness", 0.55}}), "swipe"},
        {"vertical, upside down", down, "touch move 100 430", nullptr, turned(2, vertical),
         turned(2, {{"brightness", 0.6}, {"settingsFile", vertical["settingsFile"]}}), ""},
        {"lying flat, no change", down, "touch move 150 400", nullptr, turned(5),
         turned(5, {{"brightness", 0.5}}), ""},
        {"iOS 8 reads the interface", down, "touch move 110 400", nullptr,
         shown({{"release", "8.2"}, {"orientation", 5}, {"interfaceOrientation", 1}}),
         shown({{"release", "8.2"}, {"brightness", 0.55}}), ""},
        {"from beyond the top", down, "touch move 110 400", nullptr,
         turned(1, {{"brightness", 1.3}}), turned(1, {{"brightness", 1.35}}), ""},
    };
    run(Promises(std::filesystem::temp_directory_path() / "no-such-halvio-root"), cases);
}

TEST(ExplorePromisesTest, ASettingsFileThatIsNoPropertyListBreaksAPromise) {
    auto root = std::filesystem::temp_directory_path() / "halvio-explore-promises";
    // The leading slash is cut off because joining an absolute path would discard the root and
    // point at the real location.
    auto file = root / std::string(Promises::kSettingsPath).substr(1);
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the check reads it.
    std::ofstream(file) << "not a list";
    const Promises promises(root);
    auto broken =
        promises.check(SessionModel(), {words("wait 1"), nullptr, deviceState(), deviceState()});
    // The directory goes before the assertions, as a failed ASSERT returns at once and would leave
    // it behind for the next run.
    std::filesystem::remove_all(root);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->promise, "plist");
    EXPECT_EQ(broken->expects, Strings{"expect settingsFile != null"});
}

// A trial that breaks a promise while the actions hold "a" somewhere before "b", and a wait of
// 3 seconds or more among them, the break seen at the line of the wait.
std::optional<Shrinker::Found> needsAThenBAndAWait(const Session& session) {
    // The three marks are found in order: "b" counts only after an "a", and the wait only after
    // that "b". A trial that drops or reorders one of them leaves the wait unset and shows no
    // break.
    std::optional<std::size_t> a, b, wait;
    for (std::size_t i = 0; i < session.actions.size(); ++i) {
        const auto& line = session.actions[i];
        if (line == "a" && !a)
            a = i;
        if (line == "b" && a && !b)
            b = i;
        // std::stod throws where no number follows, so a simplified wait must still carry one.
        if (line.rfind("wait ", 0) == 0 && std::stod(line.substr(5)) >= 3 && b && !wait)
            wait = i;
    }
    if (!wait)
        return std::nullopt;
    // The violation's line counts from the start of the whole session, setup lines first, so an
    // index into the actions has the setup's size added.
    return Shrinker::Found{session, {"test", "", "", {}, session.setup.size() + *wait}};
}

TEST(ExploreShrinkerTest, LeavesOutEveryActionTheBreakDoesNotNeedAndSimplifiesNumbers) {
    Session session{{"device ios=8.2 idiom=pad", "boot"}, {}};
    // Yields c0 to c39 with "a" in the place of c7 and "b" in that of c23, so the needed lines lie
    // apart among 38 that are not needed.
    for (int i = 0; i < 40; ++i)
        session.actions.push_back(i == 7 ? "a" : i == 23 ? "b" : "c" + std::to_string(i));
    // Index 30 lies after "b", so this is the wait where the break is first seen. The later "wait
    // 4" would do as well once this one is gone, and either must come down to 3, the smallest
    // number that still breaks.
    session.actions.insert(session.actions.begin() + 30, "wait 17.25");
    session.actions.push_back("wait 4");
    auto first = needsAThenBAndAWait(session);
    ASSERT_TRUE(first);
    Shrinker shrinker(needsAThenBAndAWait,
                      std::chrono::steady_clock::now() + std::chrono::seconds(30));
    auto result = shrinker.shrink(session, first->violation);
    EXPECT_EQ(result.session.actions, (Strings{"a", "b", "wait 3"}));
    // The trial never looks at the setup, so the whole device line goes, while "boot" stays.
    EXPECT_EQ(result.session.setup, Strings{"boot"});
    EXPECT_GT(result.trials, 0);
}

TEST(ExploreShrinkerTest, KeepsTheDeviceSettingsTheBreakNeeds) {
    auto needs82 = [](const Session& session) -> std::optional<Shrinker::Found> {
        if (session.setup.empty() || session.setup[0].find("ios=8.2") == std::string::npos)
            return std::nullopt;
        // The break is placed right after the setup and needs no action, so both "x" and "y" must
        // go. Of the device line only the ios=8.2 part decides, and the idiom and brightness are
        // to be dropped from it singly.
        return Shrinker::Found{session, {"test", "", "", {}, session.setup.size()}};
    };
    Session session{{"device ios=8.2 idiom=pad brightness=0.3", "boot"}, {"x", "y"}};
    Shrinker shrinker(needs82, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    auto result = shrinker.shrink(session, needs82(session)->violation);
    EXPECT_EQ(result.session.setup, (Strings{"device ios=8.2", "boot"}));
    EXPECT_TRUE(result.session.actions.empty());
}

TEST(ExploreShrinkerTest, ABreakOfAnotherKindIsNoSmallerCase) {
    auto trial = [](const Session& session) -> std::optional<Shrinker::Found> {
        // Three or more actions break "alive", fewer break "swipe". Going from four to three keeps
        // the kind, but at two a different promise breaks, so the shrinker must stop at three
        // although the trial still reports a break.
        return Shrinker::Found{session,
                               {session.actions.size() > 2 ? "alive" : "swipe",
                                "",
                                "",
                                {},
                                session.setup.size() + session.actions.size() - 1}};
    };
    Session session{{"boot"}, {"1", "2", "3", "4"}};
    Shrinker shrinker(trial, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    auto result = shrinker.shrink(session, trial(session)->violation);
    EXPECT_EQ(result.session.actions.size(), 3u);
    EXPECT_EQ(result.violation.promise, "alive");
}

TEST(ExploreShrinkerTest, LeavesOutTwoActionsThatGoOnlyTogether) {
    // The break needs "a" before "x" and an even number of toggles "t" before it: neither toggle
    // goes alone, nor as a run delta debugging leaves out.
    auto trial = [](const Session& session) -> std::optional<Shrinker::Found> {
        const auto& actions = session.actions;
        const auto x = std::find(actions.begin(), actions.end(), "x");
        // The search for "a" ends at "x", so a result equal to "x" means that none comes before
        // it.
        if (x == actions.end() || std::find(actions.begin(), x, "a") == x ||
            std::count(actions.begin(), x, "t") % 2 != 0)
            return std::nullopt;
        return Shrinker::Found{
            session,
            {"test",
             "",
             "",
             {},
             session.setup.size() + static_cast<std::size_t>(x - actions.begin())}};
    };
    // With both toggles the count is 2 and the break shows. Without one it is 1, which is odd, and
    // the break is gone; without both it is 0 and the break is back. Only a step that drops the
    // pair gets to "a" and "x".
    Session session{{"boot"}, {"a", "t", "c", "t", "x"}};
    Shrinker shrinker(trial, std::chrono::steady_clock::now() + std::chrono::seconds(30));
    auto result = shrinker.shrink(session, trial(session)->violation);
    EXPECT_EQ(result.session.actions, (Strings{"a", "x"}));
}

TEST(ExploreShrinkerTest, TriesAnotherReleaseWhereTheBreakNeedsFewerLines) {
    // On 8.2 the break shows at x alone; on the others it needs a, b, d and e before it.
    auto trial = [](const Session& session) -> std::optional<Shrinker::Found> {
        const auto& actions = session.actions;
        // A missing line gives the number of actions, which is greater than any index of "x", so
        // the one comparison below covers both a line that is absent and one that comes too late.
        auto at = [&](const char* line) {
            return std::find(actions.begin(), actions.end(), line) - actions.begin();
        };
        // Matches the device line whole, so a line with further settings after the release would
        // not count as 8.2.
        const bool on82 = !session.setup.empty() && session.setup[0] == "device ios=8.2";
        const auto x = at("x");
        if (x == static_cast<long>(actions.size()) ||
            (!on82 && (at("a") > x || at("b") > x || at("d") > x || at("e") > x)))
            return std::nullopt;
        return Shrinker::Found{
            session, {"test", "", "", {}, session.setup.size() + static_cast<std::size_t>(x)}};
    };
    // On 7.0 the least is five actions, a, b, d, e and x. Only by changing the release to 8.2 can
    // the session come down to "x" alone, which is why the releases are passed to the shrinker.
    Session session{{"device ios=7.0", "boot"}, {"a", "c1", "b", "d", "c2", "e", "c3", "x"}};
    Shrinker shrinker(trial, std::chrono::steady_clock::now() + std::chrono::seconds(30),
                      {"7.0", "8.2", "9.3"});
    auto result = shrinker.shrink(session, trial(session)->violation);
    EXPECT_EQ(result.session.setup, (Strings{"device ios=8.2", "boot"}));
    EXPECT_EQ(result.session.actions, Strings{"x"});
}

TEST(ExploreGeneratorTest, OneSeedGivesTheSameSessionOfCommandsHalvioKnows) {
    const SessionGenerator::Settings settings{{"8.2", "9.3"}, {"phone", "pad"}, {}};
    // Builds the generator and the model anew on each call, so two calls with one seed share
    // nothing but the settings and must still agree.
    auto session = [&](std::uint64_t seed) {
        SessionGenerator generator(settings, seed);
        Session made = generator.start();
        SessionModel model;
        // The state stays the same for all 200 lines, so variation can come only from the seed and
        // from what the model has observed.
        const json state = shown({{"listeners", {"com.tovalde.brightnesslistener.up"}}});
        for (int i = 0; i < 200; ++i) {
            made.actions.push_back(generator.next(model, state));
            // The model learns each line before the next is asked for, since the generator chooses
            // with the model in hand.
            model.observe(words(made.actions.back()), state, state);
        }
        return made.lines();
    };
    const auto lines = session(7);
    EXPECT_EQ(session(7), lines);
    EXPECT_NE(session(8), lines);
    for (const auto& line : lines) {
        SCOPED_TRACE(line);
        auto split = sim::splitScriptLine(line);
        ASSERT_TRUE(split) << split.error();
        ASSERT_FALSE(split->words.empty());
        EXPECT_NE(sim::findCommand(split->words[0]), nullptr);
    }
}

// A value of the settings file, as the state shows it, read as the extension reads it; nothing
// where the system leaves the reading to its implementer or the state cannot tell the kind.
TEST(ExploreModelTest, ASettingIsReadByItsKeysTypeOrNotAtAll) {
    struct Row {
        json value;
        std::optional<bool> truth;
        std::optional<float> real;
        std::optional<std::int32_t> integer;
    };
    // The integer is the number cut to 32 bits: 4294967298 is 2 to the power 32 plus 2 and gives
    // 2. A fraction is dropped towards zero, so -2.7 gives -2 and 0.05 gives 0, although 0.05
    // still reads as true. 1e30 fits no integer and gives nothing. The text "nan" gives nothing at
    // all, since a stored NaN and a stored string are shown alike.
    const Row rows[] = {
        {true, true, 1.0f, 1},
        {false, false, 0.0f, 0},
        {0, false, 0.0f, 0},
        {-3, true, -3.0f, -3},
        {4294967298LL, true, 4294967298.0f, 2},
        {0.05, true, 0.05f, 0},
        {-2.7, true, -2.7f, -2},
        {1e30, true, 1e30f, std::nullopt},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
        {"yes", std::nullopt, std::nullopt, std::nullopt},
        {json::array({1}), std::nullopt, std::nullopt, std::nullopt},
        {{{"date", 0}}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(StoredValue::truth(row.value), row.truth);
        EXPECT_EQ(StoredValue::real(row.value), row.real);
        EXPECT_EQ(StoredValue::integer(row.value), row.integer);
    }
}

TEST(ExploreModelTest, APredictionNamesTheFirstPlaceTheStateDiffersWithAnExpectThatFailsThere) {
    const json before = {{"levels", {0.5}}, {"overlay", {{"visible", true}, {"alpha", 0.1}}}};
    // The prediction starts from the state before, so the two appended levels come after the 0.5
    // already there and three are expected in all.
    Prediction prediction(before);
    prediction.expect("/overlay", {{"visible", true}});
    prediction.append("/levels", 0.55);
    prediction.append("/levels", 1.0);
    // Passes on two counts: 0.55000001 is near enough to 0.55, and the changed alpha is not
    // compared because the expectation for the overlay names only "visible".
    EXPECT_FALSE(prediction.compare(
        {{"levels", {0.5, 0.55000001, 1}}, {"overlay", {{"visible", true}, {"alpha", 0.2}}}}));
    // A wrong length is reported before any element, as an element's place means little while one
    // is missing.
    auto short_ = prediction.compare({{"levels", {0.5, 0.55}}, {"overlay", {{"visible", true}}}});
    ASSERT_TRUE(short_);
    EXPECT_EQ(short_->expect, "expect /levels/length == 3");
    auto wrong = prediction.compare({{"levels", {0.5, 0.6, 1}}, {"overlay", {{"visible", true}}}});
    ASSERT_TRUE(wrong);
    // Appended elements are named from the end: with three levels, 0.55 is the last but one and so
    // -2.
    EXPECT_EQ(wrong->field, "/levels/-2");
    EXPECT_EQ(wrong->expect, "expect /levels/-2 ~= 0.55");
    auto shown =
        prediction.compare({{"levels", {0.5, 0.55, 1}}, {"overlay", {{"visible", false}}}});
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->expect, "expect /overlay/visible == true");
    // Once both are forgotten, even a null overlay and an empty list, which contradict what was
    // expected, pass.
    prediction.forget("/overlay");
    prediction.forgetAppended("/levels");
    EXPECT_FALSE(prediction.compare({{"overlay", nullptr}, {"levels", json::array()}}));
}

// The model fed the lines of a session with the states around them, as SessionRunner does.
struct ModelRun {
    ExtensionModel model;
    json state = {{"time", 0.0},
                  {"settingsFile", nullptr},
                  {"darwinPosts", json::array()},
                  {"openedURLs", json::array()}};

    // The changes replace top-level fields whole, so a caller that adds to a list such as "levels"
    // must pass the full list.
    std::optional<sim::explore::Violation> line(const std::string& text, const json& answer,
                                                const json& changes) {
        json after = state;
        after.update(changes);
        auto broken = model.step(words(text), answer, state, after);
        // The state moves on even where the model found a break, so the next line is judged from
        // what was shown and not from what was predicted.
        state = after;
        return broken;
    }
};

// Holds only the fields that appear with the boot. The time, the settings file, the posts and the
// opened URLs come from the state ModelRun starts with and stay as they are.
json booted() {
    return {{"brightness", 0.5},
            {"levels", json::array()},
            {"events", json::array()},
            {"banners", json::array()},
            {"signals", json::array()},
            {"listeners",
             {"com.tovalde.brightnesslistener.down", "com.tovalde.brightnesslistener.up",
              "com.tovalde.halviopro"}},
            {"overlay", nullptr},
            {"alert", nullptr},
            {"switch", {{"com.tovalde.lumastep", "on"}}},
            {"settings",
             {{"open", false}, {"place", "root"}, {"url", ""}, {"reloads", 0}, {"heart", nullptr}}},
            {"sheet", nullptr}};
}

TEST(ExploreModelTest, AStepIsTakenWithTheIncrementLoadedAndNotOneLoadedWrong) {
    ModelRun run;
    EXPECT_FALSE(run.line("boot", nullptr, booted()));
    // The line writes lumaStep alone, so the increment of 0.25 reaches the model only through the
    // settings file in the state after it.
    EXPECT_FALSE(run.line("defaults write com.tovalde.halviopro lumaStep -bool true", nullptr,
                          {{"settingsFile", {{"lumaStep", true}, {"Increment", 0.25}}}}));
    // The first notification makes the settings controller, which writes "enabled".
    EXPECT_FALSE(
        run.line("notify post com.tovalde.halviopro.preferencechanged", nullptr,
                 {{"darwinPosts", {"com.tovalde.halviopro.preferencechanged"}},
                  {"settingsFile", {{"lumaStep", true}, {"Increment", 0.25}, {"enabled", true}}}}));
    // The loaded increment takes the level from 0.5 to 0.75, which agrees with the prediction. The
    // level, the list of levels and the event must all show the step.
    json stepped = {
        {"brightness", 0.75},
        {"levels", {0.75}},
        {"events", {{{"listener", "com.tovalde.brightnesslistener.up"}, {"handled", true}}}}};
    EXPECT_FALSE(run.line("activator send com.tovalde.brightnesslistener.up", "handled", stepped));
    // A second step of 0.25 should reach 1.0. The state shows 0.8 instead, as a step of 0.05 would
    // give, while the lists grow by one as they should, so the brightness is what the report
    // names.
    stepped["brightness"] = 0.8;
    stepped["levels"].push_back(0.8);
    stepped["events"].push_back(stepped["events"][0]);
    auto broken = run.line("activator send com.tovalde.brightnesslistener.up", "handled", stepped);
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->promise, "model");
    EXPECT_EQ(broken->expects, Strings{"expect /brightness ~= 1.0"});
}

TEST(ExploreModelTest, WhatTheModelCannotKnowItDoesNotPredict) {
    ModelRun run;
    EXPECT_FALSE(run.line("boot", nullptr, booted()));
    // An increment that is a string has no reading the model can rely on, so it must neither
    // predict a level from it nor report a break.
    EXPECT_FALSE(run.line("defaults write com.tovalde.halviopro Increment -string big", nullptr,
                          {{"settingsFile", {{"lumaStep", true}, {"Increment", "big"}}}}));
    EXPECT_FALSE(run.line(
        "notify post com.tovalde.halviopro.preferencechanged", nullptr,
        {{"darwinPosts", {"com.tovalde.halviopro.preferencechanged"}},
         {"settingsFile", {{"lumaStep", true}, {"Increment", "big"}, {"enabled", true}}}}));
    // Whatever a string's increment comes to, the step is the listener's to take: any level.
    EXPECT_FALSE(run.line(
        "activator send com.tovalde.brightnesslistener.up", "handled",
        {{"brightness", 0.5},
         {"levels", {0.5}},
         {"events", {{{"listener", "com.tovalde.brightnesslistener.up"}, {"handled", true}}}}}));
    // One unreadable value does not stop the model: it sets aside what rests on that value,
    // records the reason and goes on judging the rest.
    EXPECT_TRUE(run.model.stopped().empty());
    EXPECT_EQ(run.model.unpredicted(),
              Strings{"what rests on Increment (\"big\"), a value whose reading the system leaves "
                      "to its implementer"});
    // A device setting the model does not cover stops it for good, and the reason is also added
    // last to the list of what went unpredicted.
    EXPECT_FALSE(run.line("device cf=1240.1", nullptr, json::object()));
    EXPECT_EQ(run.model.stopped(), "the device line's cf= is not in the model");
    EXPECT_EQ(run.model.unpredicted().back(),
              "the rest of the session: the device line's cf= is not in the model");
}

// gcov's data as GCC 12 and later write it: the header's four words, then records of a tag and
// a length in bytes; a negative length stands for counters that are all zero.
TEST(ExploreCoverageTest, TheArcCountersOfADataFileAreReadInTheirOrder) {
    // Lays the words out in the byte order of the machine running the test. Within this test it
    // hides the function of the same name that splits lines.
    auto words = [](std::initializer_list<std::uint32_t> values) {
        std::string bytes;
        for (auto value : values)
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return bytes;
    };
    const std::string header = words({0x67636461, 0x4232322a, 1, 2});
    const std::string summary = words({0xa1000000, 8, 1, 1});
    const std::string function = words({0x01000000, 12, 7, 8, 9});
    // The 16 bytes are two counters of 64 bits, each with its low word first: 3 and 0 make 3,
    // while 0 and 1 make 2 to the power 32.
    const std::string counts = words({0x01a10000, 16, 3, 0, 0, 1});
    // A length of -24 stands for 24 bytes of counters, which are three zeros, and no data follows
    // it in the file.
    const std::string zeros = words({0x01a10000, static_cast<std::uint32_t>(-24)});
    // The summary and function records have to be stepped over by their lengths, or their words
    // would be taken for counters. The two counter records then give two values and three zeros,
    // in file order.
    const auto read = Coverage::counters(header + summary + function + counts + function + zeros);
    EXPECT_EQ(read, (std::vector<std::uint64_t>{3, 1ULL << 32, 0, 0, 0}));
    EXPECT_TRUE(Coverage::counters("not gcov data at all").empty());
    // The record claims 64 bytes but only 4 follow, so not even one counter can be taken from it.
    EXPECT_EQ(Coverage::counters(header + words({0x01a10000, 64, 5})), std::vector<std::uint64_t>{})
        << "a record longer than the file is read no further";
}

TEST(ExploreCorpusTest, ASessionIsKeptAsAScriptAndChangedByItsSeedFromKeptLinesAlone) {
    const Session kept{{"device ios=8.2 idiom=pad", "boot"},
                       {"activator send com.tovalde.halviopro", "touch down 100 400",
                        "touch move 110 400", "wait 0.5"}};
    // Writing a session as a script and reading it back must give the same lines. A script without
    // a boot is refused, as the next check shows.
    auto read = Corpus::read(Corpus::script(kept));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->lines(), kept.lines());
    EXPECT_FALSE(Corpus::read("# no boot\nwait 1\n"));
    Corpus corpus;
    ASSERT_TRUE(corpus.keep(kept));
    const std::vector<std::string> releases = {"7.1", "9.3"};
    // Equal seeds must give equal mutants, or a session found this way could not be made again
    // from its seed.
    EXPECT_EQ(corpus.mutant(5, releases).lines(), corpus.mutant(5, releases).lines());
    bool changed = false;
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        const auto mutant = corpus.mutant(seed, releases);
        // A single mutant may come out equal to the kept session, so the test asks only that one
        // of the 40 seeds changes something.
        changed = changed || mutant.lines() != kept.lines();
        ASSERT_FALSE(mutant.setup.empty());
        // Mutation may alter the setup, but "boot" must stay its last line, because the actions
        // need a device that is up.
        EXPECT_EQ(mutant.setup.back(), "boot");
        for (const auto& line : mutant.actions) {
            SCOPED_TRACE(line);
            // The at(0) throws on a line that splits into no words, so a broken line fails the
            // test instead of reading past the end.
            EXPECT_NE(sim::findCommand(words(line).at(0)), nullptr);
        }
    }
    EXPECT_TRUE(changed);
}

} // namespace
