#include "SessionRunner.h"

#include "Promises.h"
#include "SessionModel.h"

#include <LiveDevice.h>
#include <ScriptLine.h>
#include <ScriptRunner.h>
#include <SimulatedDevice.h>

namespace sim::explore {
namespace {

// JSON as it is written and read back: what a page or a file would see of the state.
nlohmann::json asWritten(const nlohmann::json& value) {
    return nlohmann::json::parse(
        value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The first field in which two states differ, with an expect line for the value `wanted` has.
std::optional<Violation> difference(const nlohmann::json& wanted, const nlohmann::json& got,
                                    std::string promise, const std::string& what) {
    auto a = asWritten(wanted), b = asWritten(got);
    for (const auto* state : {&a, &b})
        for (const auto& [key, value] : state->items())
            if (a.value(key, nlohmann::json()) != b.value(key, nlohmann::json()))
                return Violation{
                    std::move(promise),
                    "",
                    what + " differ in " + key + ": " + a.value(key, nlohmann::json()).dump() +
                        " and " + b.value(key, nlohmann::json()).dump(),
                    {"expect /" + key + " == " + a.value(key, nlohmann::json()).dump()}};
    return std::nullopt;
}

std::chrono::steady_clock::duration seconds(double count) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(count));
}

} // namespace

SessionRunner::SessionRunner(Settings settings) : settings_(std::move(settings)) {}

// Each device has a root of its own, never one a device before it had, and removed after it.
SessionRunner::Root::Root(std::filesystem::path path) : path_(std::move(path)) {
    std::error_code error;
    std::filesystem::create_directories(path_, error);
}

SessionRunner::Root::~Root() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

SessionRunner::Root SessionRunner::freshRoot(const char* name) {
    return Root(settings_.work / (name + std::to_string(++roots_)));
}

SessionRunner::Outcome SessionRunner::check(const Session& session, SessionGenerator* generator) {
    const auto root = freshRoot("device");
    SimulatedDevice device(root.path(), settings_.package, settings_.hostExecutable);
    device.setRequestTimeout(seconds(settings_.requestTimeout));
    ScriptRunner runner(device, "/", {});
    SessionModel model;
    const Promises promises(root.path());
    Outcome outcome;
    nlohmann::json before = device.state();
    // False once the session can go no further.
    auto run = [&](const std::string& text, bool setup, bool optional) {
        const auto line = splitScriptLine(text);
        nlohmann::json answer;
        try {
            answer = runner.execute(line).value;
        } catch (const ScriptFailure& failure) {
            using Kind = ScriptFailure::Kind;
            const bool died = failure.kind() == Kind::crashed && !model.killedSpringBoard();
            if (failure.kind() == Kind::hung || died) {
                outcome.violation =
                    Violation{died ? "alive" : "hang",
                              failure.message().substr(0, failure.message().find(' ')),
                              failure.message(),
                              {}};
                if (died)
                    try {
                        nlohmann::json after = device.state();
                        if (auto broken =
                                promises.check(model, {line.words, answer, before, after}))
                            outcome.violation = broken;
                    } catch (const ScriptFailure&) {
                    }
            } else if (optional) {
                return true;
            } else {
                outcome.lineFailed = text + ": " + failure.message();
            }
            (setup ? outcome.session.setup : outcome.session.actions).push_back(text);
            return false;
        }
        (setup ? outcome.session.setup : outcome.session.actions).push_back(text);
        outcome.actions += setup ? 0 : 1;
        nlohmann::json after;
        try {
            after = device.state();
        } catch (const ScriptFailure& failure) {
            outcome.violation =
                Violation{failure.kind() == ScriptFailure::Kind::hung ? "hang" : "alive",
                          "state",
                          "state: " + failure.message(),
                          {}};
            return false;
        }
        outcome.violation = promises.check(model, {line.words, answer, before, after});
        model.observe(line.words, before, after);
        before = std::move(after);
        return !outcome.violation;
    };
    auto finish = [&] {
        if (outcome.violation)
            outcome.violation->line =
                outcome.session.setup.size() + outcome.session.actions.size() - 1;
        outcome.state = before;
        return outcome;
    };
    for (const auto& text : session.setup)
        if (!run(text, true, false))
            return finish();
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

nlohmann::json SessionRunner::replay(const Session& session) {
    const auto root = freshRoot("replay");
    SimulatedDevice device(root.path(), settings_.package, settings_.hostExecutable);
    device.setRequestTimeout(seconds(settings_.requestTimeout));
    ScriptRunner runner(device, "/", {});
    for (const auto& text : session.lines())
        runner.execute(splitScriptLine(text));
    return device.state();
}

SessionRunner::PageRun SessionRunner::onPage(const Session& session) {
    const auto root = freshRoot("page");
    serve::LiveDevice::Options options{.root = root.path(),
                                       .package = settings_.package,
                                       .hostExecutable = settings_.hostExecutable,
                                       .requestTimeout =
                                           std::chrono::duration<double>(settings_.requestTimeout),
                                       .profile = {},
                                       .live = false};
    // The page cannot name host files, so what the setup puts in place is there beforehand.
    for (const auto& text : session.setup) {
        auto words = splitScriptLine(text).words;
        if (words.size() == 4 && words[0] == "file" && words[1] == "put") {
            auto target = root.path() / words[2].substr(1);
            std::error_code error;
            std::filesystem::create_directories(target.parent_path(), error);
            std::filesystem::copy_file(words[3], target,
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
        if (!words.empty() && words[0] == "device")
            options.profile.assign(words.begin() + 1, words.end());
    }
    serve::LiveDevice page(options);
    for (const auto& text : session.actions)
        if (auto reply = page.run(text); !reply.ok)
            return {nlohmann::json(), text + ": " + reply.error};
    return {page.snapshot()["state"], ""};
}

SessionRunner::Outcome SessionRunner::checkWhole(const Session& session,
                                                 SessionGenerator* generator) {
    auto outcome = check(session, generator);
    if (outcome.violation || !outcome.lineFailed.empty())
        return outcome;
    const std::size_t last = outcome.session.setup.size() + outcome.session.actions.size() - 1;
    try {
        outcome.violation = difference(outcome.state, replay(outcome.session), "determinism",
                                       "the state and that of a replay on a fresh device");
    } catch (const ScriptFailure& failure) {
        outcome.violation =
            Violation{"determinism", "", "a replay failed: " + failure.message(), {}};
    }
    if (!outcome.violation)
        try {
            auto page = onPage(outcome.session);
            outcome.violation =
                page.refused.empty()
                    ? difference(page.state, outcome.state, "page",
                                 "the state through the page and through a script")
                    : Violation{
                          "page", "", "the page failed a line a script runs: " + page.refused, {}};
        } catch (const ScriptFailure& failure) {
            outcome.violation = Violation{"page", "", "the page failed: " + failure.message(), {}};
        }
    if (outcome.violation)
        outcome.violation->line = last;
    return outcome;
}

} // namespace sim::explore
