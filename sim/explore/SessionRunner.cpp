/*
 * Runs explore sessions line by line on simulated devices and decides whether each one broke
 * something. The first run checks the promises and the extension model after each answered line,
 * and can let a generator lengthen the session as it goes. A session that passes may then be
 * replayed on a fresh device and run through the page, and the final states compared. A failure
 * that load alone could cause is tried again with a longer request timeout before it counts. The
 * runs share that timeout, one launcher and one installed root, which the first device made sets
 * up.
 */
#include <explore/SessionRunner.h>

#include <support/JSONText.h>

#include <explore/ExtensionModel.h>
#include <explore/Promises.h>
#include <explore/SessionModel.h>
#include <script/NumberWord.h>

#include <device/HostLauncher.h>
#include <device/SimulatedDevice.h>
#include <runner/LineRunner.h>
#include <script/ScriptLine.h>
#include <serve/LiveDevice.h>

namespace sim::explore {
namespace {

// JSON as it is written and read back: what a page or a file would see of the state.
nlohmann::json asWritten(const nlohmann::json& value) {
    // Both sides of a comparison go through the same text form, so a difference that the writing
    // drops does not count as one.
    return nlohmann::json::parse(jsonText(value));
}

// The first field in which two states differ, with an expect line for the value `wanted` has.
std::optional<Violation> difference(const nlohmann::json& wanted, const nlohmann::json& got,
                                    std::string promise, const std::string& what) {
    // `wanted` supplies the value in the expect line, so the order of the arguments decides which
    // run's value a script will assert.
    auto a = asWritten(wanted), b = asWritten(got);
    // Both states are walked because a key may be in only one of them. The missing side reads as
    // null, so a key that holds null in one state and is absent from the other counts as equal.
    for (const auto* state : {&a, &b})
        for (const auto& [key, value] : state->items())
            if (a.value(key, nlohmann::json()) != b.value(key, nlohmann::json()))
                return Violation{
                    std::move(promise),
                    "",
                    what + " differ in " + key + ": " + jsonText(a.value(key, nlohmann::json())) +
                        " and " + jsonText(b.value(key, nlohmann::json())),
                    {"expect /" + key + " == " + jsonText(a.value(key, nlohmann::json()))}};
    return std::nullopt;
}

std::chrono::steady_clock::duration seconds(double count) {
    // The clock's duration does not take a fractional count of seconds implicitly, so the cast is
    // explicit; 0.25 becomes 250 milliseconds.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(count));
}

// A process that gave no answer in time, or was killed by a signal no host raises itself (the
// time limit's, or a machine short of memory): what load does to a sound host, told apart from a
// break only by trying again with more time.
bool starved(const LineError& failure) {
    return failure.kind == ErrorKind::Hung ||
           (failure.kind == ErrorKind::Crashed &&
            failure.message.find("killed by signal 9") != std::string::npos);
}

std::string secondsText(double seconds) {
    return sim::numberText(seconds, NumberForm::significant(6));
}

// A starved process's failure as a person reads it in a list: the request by its name alone.
std::string briefly(const LineError& failure) {
    // A message such as `no answer to {"cmd":"tap","x":1} within 5 s` becomes `no answer to tap
    // within 5 s`. Text before the request is kept.
    std::string message = failure.message;
    const std::string asked = "no answer to {", name = "\"cmd\":\"";
    const auto request = message.find(asked), within = message.find(" within ");
    const auto named = message.find(name, request);
    // A search that finds nothing gives npos, the largest value, so `named > within` also covers a
    // request with no name. A message of any other shape is returned whole.
    if (request == std::string::npos || within == std::string::npos || named > within)
        return message;
    const auto start = named + name.size();
    return message.substr(0, request) + "no answer to " +
           message.substr(start, message.find('"', start) - start) + message.substr(within);
}

} // namespace

SessionRunner::SessionRunner(Settings settings) : settings_(std::move(settings)) {}

// Each device has a root of its own, never one a device before it had, and removed after it.
SessionRunner::Root::Root(std::filesystem::path path) : path_(std::move(path)) {
    // The error is dropped here and in the destructor, so neither throws over a directory that
    // cannot be made or removed.
    std::error_code error;
    std::filesystem::create_directories(path_, error);
}

SessionRunner::Root::~Root() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

// The counter is shared by all names and raised before use, so a first run and its replay and page
// get device1, replay2 and page3. The Root is returned as a temporary and built in place; a copy
// destroyed on the way would delete the directory.
SessionRunner::Root SessionRunner::freshRoot(const char* name) {
    return Root(settings_.work / (name + std::to_string(++roots_)));
}

LineResult<std::unique_ptr<SimulatedDevice>> SessionRunner::freshDevice(const Root& root) {
    // The flag is set before the attempt, so an install that fails is not tried again for each
    // device. In that case installed_ stays empty, the half-made root is removed with its local
    // owner, and later devices skip installLike.
    if (!installTried_) {
        installTried_ = true;
        launcher_ = std::make_shared<HostLauncher>(settings_.hostExecutable);
        auto installed = std::make_unique<Root>(settings_.work / "installed");
        if (auto once = SimulatedDevice::make(installed->path(), settings_.package,
                                              settings_.hostExecutable);
            once && (*once)->install())
            installed_ = std::move(installed);
    }
    auto device =
        TRY(SimulatedDevice::make(root.path(), settings_.package, settings_.hostExecutable));
    // The timeout is read from the settings for each device made, which is how a retry under
    // patiently gets its longer limit.
    device->setRequestTimeout(seconds(settings_.requestTimeout));
    device->setLauncher(launcher_);
    if (installed_)
        TRY(device->installLike(installed_->path()));
    return device;
}

// Runs the given lines first, then, if there is a generator, asks it for more until the session
// has its length. The outcome's session is rebuilt from the lines that ran, plus the one that
// ended the run, so it can differ from the session passed in.
SessionRunner::Outcome SessionRunner::check(const Session& session, SessionGenerator* generator) {
    // Declared before the device so that it is destroyed after it: the directory goes only once
    // the device using it is gone.
    const auto root = freshRoot("device");
    Outcome outcome;
    auto made = freshDevice(root);
    auto first = made ? (*made)->state() : made.failure();
    // No device to run the session on: it is judged no further, as a line that fails is.
    if (!first) {
        outcome.lineFailed = first.error();
        return outcome;
    }
    SimulatedDevice& device = **made;
    LineRunner runner(device, "/");
    SessionModel model;
    ExtensionModel extension;
    const Promises promises(root.path());
    nlohmann::json before = first.releaseValue();
    // False once the session can go no further.
    auto run = [&](const std::string& text, bool setup, bool optional) {
        const auto line = splitScriptLine(text);
        const std::vector<std::string> words = line ? line->words : std::vector<std::string>{};
        const auto ran = line ? runner.run(*line) : LineOutcome::badLine(line.error());
        nlohmann::json answer;
        if (ran.answered()) {
            answer = ran.answer().value;
        } else {
            const auto& failure = ran.failure();
            // A crash counts as a break only when the session did not itself stop SpringBoard.
            // After a crash line of its own, a Crashed failure is treated like any other failed
            // line.
            const bool died = failure.kind == ErrorKind::Crashed && !model.killedSpringBoard();
            if (failure.kind == ErrorKind::Hung || died) {
                outcome.starvable = starved(failure);
                outcome.failure = failure;
                outcome.violation = Violation{died ? "alive" : "hang",
                                              failure.message.substr(0, failure.message.find(' ')),
                                              failure.message,
                                              {}};
                // If the device can still give its state, the promises are checked on it too, and
                // one that is broken replaces the plain "alive" violation as the more exact
                // finding.
                if (died)
                    if (auto after = device.state())
                        if (auto broken = promises.check(model, {words, answer, before, *after}))
                            outcome.violation = broken;
            } else if (optional) {
                // An action that merely fails is left out of the recorded session, and neither the
                // model nor `before` moves on. The replay relies on this: each line it gets was
                // answered once already.
                return true;
            } else {
                // A setup line that fails ends the run without a violation, since the session
                // never reached the state it was meant to start from.
                outcome.lineFailed = text + ": " + failure.message;
            }
            (setup ? outcome.session.setup : outcome.session.actions).push_back(text);
            return false;
        }
        (setup ? outcome.session.setup : outcome.session.actions).push_back(text);
        // Only answered actions are counted; setup lines are not.
        outcome.actions += setup ? 0 : 1;
        auto asked = device.state();
        if (!asked) {
            const auto& failure = asked.failure();
            outcome.starvable = starved(failure);
            outcome.failure = failure;
            outcome.violation = Violation{failure.kind == ErrorKind::Hung ? "hang" : "alive",
                                          "state",
                                          "state: " + failure.message,
                                          {}};
            return false;
        }
        nlohmann::json after = asked.releaseValue();
        // The promises see the model as it stood before this line, so observe must come after the
        // check. Otherwise a touch up, for one, would already have cleared the finger it is judged
        // by.
        outcome.violation = promises.check(model, {words, answer, before, after});
        // The step sits in the initialiser so that it runs even when a promise is already broken.
        // The first violation found is the one kept.
        if (auto differs = extension.step(words, answer, before, after); !outcome.violation)
            outcome.violation = differs;
        model.observe(words, before, after);
        before = std::move(after);
        return !outcome.violation;
    };
    auto finish = [&] {
        outcome.unpredicted = extension.unpredicted();
        if (outcome.violation)
            outcome.violation->line =
                outcome.session.setup.size() + outcome.session.actions.size() - 1;
        // This is the last state obtained. When a line hung or died, or the state could not be
        // read after it, that is the state from before the line.
        outcome.state = before;
        return outcome;
    };
    for (const auto& text : session.setup)
        if (!run(text, true, false))
            return finish();
    // With a length of 50 and no actions given, the generator is asked at most 200 times, so a
    // device on which every line fails still ends the run.
    for (const auto& text : session.actions)
        if (!run(text, false, true))
            return finish();
    // Lines that fail as lines do are asked for again, a bounded number of times.
    for (std::size_t asked = 0; generator && outcome.session.actions.size() < generator->length() &&
                                asked < 4 * generator->length();
         ++asked)
        if (!run(generator->next(model, before), false, true))
            return finish();
    return finish();
}

// Runs the lines with no checks between them and returns only the final state. Any line that fails
// ends it, as the session handed over holds lines that were answered before.
SessionRunner::Replay SessionRunner::replay(const Session& session) {
    const auto root = freshRoot("replay");
    auto made = freshDevice(root);
    if (!made)
        return {nullptr, made.releaseError()};
    LineRunner runner(**made, "/");
    for (const auto& text : session.lines())
        if (auto outcome = runner.run(text); !outcome.answered())
            return {nullptr, outcome.failure()};
    auto state = (*made)->state();
    if (!state)
        return {nullptr, state.releaseError()};
    return {state.releaseValue(), std::nullopt};
}

// Uses the launcher and installed root that freshDevice sets up, so a run through check has to
// come first for the page to share them.
SessionRunner::PageRun SessionRunner::onPage(const Session& session) {
    const auto root = freshRoot("page");
    serve::LiveDevice::Options options{.root = root.path(),
                                       .package = settings_.package,
                                       .hostExecutable = settings_.hostExecutable,
                                       .requestTimeout =
                                           std::chrono::duration<double>(settings_.requestTimeout),
                                       .profile = {},
                                       .live = false,
                                       .installed = {},
                                       .launcher = launcher_};
    if (installed_)
        options.installed = installed_->path();
    // The page cannot name host files, so what the setup puts in place is there beforehand.
    for (const auto& text : session.setup) {
        auto line = splitScriptLine(text);
        const std::vector<std::string> words = line ? line->words : std::vector<std::string>{};
        if (words.size() == 4 && words[0] == "file" && words[1] == "put") {
            // The leading slash is cut off because joining an absolute path would replace the
            // root: /Library/a has to become Library/a under it.
            auto target = root.path() / words[2].substr(1);
            std::error_code error;
            std::filesystem::create_directories(target.parent_path(), error);
            std::filesystem::copy_file(words[3], target,
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        // The device line is passed as the profile instead of being run. Should there be several,
        // the last one wins.
        if (!words.empty() && words[0] == "device")
            options.profile.assign(words.begin() + 1, words.end());
    }
    auto page = serve::LiveDevice::make(options);
    if (!page)
        return {nlohmann::json(), page.error(), page.releaseError()};
    for (const auto& text : session.actions)
        if (auto reply = (*page)->run(text); !reply.answered())
            return {nlohmann::json(), text + ": " + reply.failure().message, reply.failure()};
    return {(*page)->snapshot()["state"], "", std::nullopt};
}

// The longer limit reaches only devices made inside `work`, so `work` must make its own. The
// return type is deduced from the body, which is why this stands above its callers.
template <typename Work> auto SessionRunner::patiently(Work work) {
    const double usual = settings_.requestTimeout;
    settings_.requestTimeout = usual * kRetryFactor;
    auto result = work();
    settings_.requestTimeout = usual;
    return result;
}

// Needs an outcome that holds a violation. The recorded lines, the starved one included, are run
// again from the start on a new device with the longer limit.
SessionRunner::Outcome SessionRunner::recheck(Outcome starved, SessionGenerator* generator) {
    const double longer = settings_.requestTimeout * kRetryFactor;
    // The generator goes on from the line that starved, as it would have had nothing starved.
    auto again = patiently([&] { return check(starved.session, generator); });
    const std::string what =
        starved.failure ? briefly(*starved.failure) : starved.violation->message;
    if (again.violation && again.violation->sameAs(*starved.violation)) {
        // A process that does not answer given more time is hung, whatever the load.
        again.violation->message += " (and again when given " + secondsText(longer) + " s)";
        // Clearing the flag makes the verdict final.
        again.starvable = false;
        return again;
    }
    // Reached when the second run went through or broke in another way. Its own result stands, and
    // the starvation is kept only as a note in `seen`.
    again.seen = starved.seen;
    again.seen.push_back(what + "; given " + secondsText(longer) + " s it went on");
    return again;
}

// `again` asks for the two comparison runs as well. They are made only for a session that ran
// through with no violation and no failed line.
SessionRunner::Outcome SessionRunner::checkWhole(const Session& session,
                                                 SessionGenerator* generator, bool again) {
    auto outcome = check(session, generator);
    if (outcome.violation && outcome.starvable)
        outcome = recheck(std::move(outcome), generator);
    if (outcome.violation || !outcome.lineFailed.empty() || !again)
        return outcome;
    const std::size_t last = outcome.session.setup.size() + outcome.session.actions.size() - 1;
    // A run that a starved process spoilt is run once more, given the longer limit; spoilt again,
    // the session is left unjudged, never taken for a break.
    auto patient = [&](const char* which, auto run, auto failureOf) {
        auto first = run();
        // The pointer refers into the run it is taken from, so that run has to outlive its use.
        const auto* failure = failureOf(first);
        if (!failure || !starved(*failure))
            return first;
        auto again = patiently(run);
        const auto* second = failureOf(again);
        outcome.seen.push_back(
            std::string(which) + ": " + briefly(*failure) +
            (second && starved(*second)
                 ? "; again when given " + secondsText(settings_.requestTimeout * kRetryFactor) +
                       " s, so the session is left unjudged"
                 : "; given " + secondsText(settings_.requestTimeout * kRetryFactor) +
                       " s it went on"));
        outcome.unjudged = second && starved(*second);
        return again;
    };
    auto replayed = patient(
        "a replay", [&] { return replay(outcome.session); },
        [](const Replay& run) { return run.failure ? &*run.failure : nullptr; });
    // An unjudged session returns with no violation, before its missing state could be compared
    // and reported as a difference.
    if (outcome.unjudged)
        return outcome;
    outcome.violation =
        replayed.failure
            ? Violation{"determinism", "", "a replay failed: " + replayed.failure->message, {}}
            : difference(outcome.state, replayed.state, "determinism",
                         "the state and that of a replay on a fresh device");
    // The page is tried only once the replay has agreed, since a session that does not repeat
    // itself would differ there for that reason alone.
    if (!outcome.violation) {
        auto page = patient(
            "the page", [&] { return onPage(outcome.session); },
            [](const PageRun& run) { return run.failure ? &*run.failure : nullptr; });
        if (outcome.unjudged)
            return outcome;
        outcome.violation =
            page.refused.empty()
                ? difference(page.state, outcome.state, "page",
                             "the state through the page and through a script")
                : Violation{
                      "page", "", "the page failed a line a script runs: " + page.refused, {}};
    }
    // These differences show only in the final state, so no single line can be blamed and the last
    // one is named.
    if (outcome.violation)
        outcome.violation->line = last;
    return outcome;
}

} // namespace sim::explore
