#include <explore/ExploreCommand.h>

#include <support/JSONText.h>

#include <explore/Corpus.h>
#include <explore/Coverage.h>
#include <explore/ExploreRandom.h>
#include <explore/SessionRunner.h>
#include <explore/Shrinker.h>
#include <support/Executable.h>

#include <device/TemporaryRoot.h>
#include <matrix/AxisOptions.h>
#include <matrix/MatrixAxis.h>
#include <runner/CommandLine.h>
#include <runner/OutputFile.h>
#include <script/NumberWord.h>
#include <support/ChildProcess.h>
#include <support/Text.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <thread>
#include <unistd.h>

namespace sim::explore {
namespace {

using Clock = std::chrono::steady_clock;

// What a worker keeps of the slow processes it saw, for the report: a machine under load starves
// many, and a few tell the person why.
constexpr std::size_t kSeenKept = 8;
constexpr std::size_t kAgainEvery = 8;
// The package of the explore build, beside halvio's own: the deliverables with gcov's counters.
constexpr const char* kExploreBuild = "HalvioPro2-coverage.deb";

std::string secondsText(double seconds) {
    return numberText(seconds, NumberForm::decimals(1));
}

nlohmann::json failureJSON(std::size_t index, std::size_t actions, const Shrinker::Result& shrunk,
                           double shrinkSeconds) {
    auto lines = shrunk.session.lines();
    const std::size_t kept = std::min(lines.size(), shrunk.violation.line + 1);
    lines.resize(kept);
    return {{"session", index},
            {"promise", shrunk.violation.promise},
            {"message", shrunk.violation.message},
            {"actions", actions},
            {"shrunkActions", shrunk.session.actions.size()},
            {"lines", lines},
            {"expects", shrunk.violation.expects},
            {"trials", shrunk.trials},
            {"shrinkSeconds", shrinkSeconds}};
}

// The lowest session that broke a promise so far, of all the workers: the others run on up to
// it, so that the failure reported is the first of the seed's sessions whatever -j is.
std::size_t firstFound(const std::string& stop) {
    std::ifstream input(stop);
    std::size_t index = SIZE_MAX;
    for (std::size_t found; input >> found;)
        index = std::min(index, found);
    return index;
}

void tellFound(const std::string& stop, std::size_t index) {
    std::ofstream(stop, std::ios::app) << index << std::endl;
}

// How many times a shrunk session is run again to see it break before it is given up.
constexpr int kShrunkChecks = 3;

// The sessions that workers found breaking a promise and are shrinking, in a file beside the stop
// file: "+N" as a worker begins, "-N" when it left session N unjudged. A worker that finds a
// break above one being shrunk waits for its end rather than shrink a session that is then not
// reported (and, shrinking, keep the run going for as long again).
std::string claimsOf(const std::string& stop) {
    return stop + ".claims";
}

void claim(const std::string& stop, std::size_t index, bool open) {
    std::ofstream(claimsOf(stop), std::ios::app) << (open ? '+' : '-') << index << std::endl;
}

bool openClaimBelow(const std::string& stop, std::size_t index) {
    std::ifstream input(claimsOf(stop));
    std::vector<std::size_t> open;
    char sign = 0;
    for (std::size_t found; input >> sign >> found;) {
        if (sign == '+')
            open.push_back(found);
        else
            std::erase(open, found);
    }
    return std::any_of(open.begin(), open.end(), [&](std::size_t found) { return found < index; });
}

// How long a worker waits for a shrink below its own: longer than one can take, trials after
// the deadline included, so that it goes on should that worker have ended without a word.
double claimWaitSeconds(double shrinkSeconds) {
    return 2 * shrinkSeconds + 60;
}

// False when a session below `index` was reported, or is, after waiting while one is being
// shrunk.
bool lowestFound(const std::string& stop, std::size_t index, double shrinkSeconds) {
    const auto limit =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(claimWaitSeconds(shrinkSeconds)));
    while (firstFound(stop) > index) {
        if (!openClaimBelow(stop, index) || Clock::now() > limit)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// One worker's share of the sessions, run here one after another; the first that breaks a
// promise is shrunk, and the stop file tells the other workers where to stop.
int work(const ExploreCommand::Options& options) {
    // The devices' roots are in the run's own folder, which goes with it however it ends.
    const auto folder = std::filesystem::path(options.stop).parent_path() /
                        ("worker-" + std::to_string(options.worker));
    SessionRunner runner({.package = options.package,
                          .hostExecutable = options.hostExecutable,
                          .work = folder,
                          .requestTimeout = options.requestTimeout});
    SessionGenerator::Settings settings{
        itemsAt(options.releases, ','), itemsAt(options.idioms, ','), {}};
    for (const auto& tweak : options.tweaks)
        settings.tweaks.push_back(std::filesystem::absolute(tweak));
    // The explore build's processes leave their counters in the worker's folder as they end.
    std::optional<Coverage> coverage;
    if (options.coverage) {
        coverage.emplace(folder / "coverage");
        ::setenv("GCOV_PREFIX", coverage->folder().c_str(), 1);
        ::setenv("GCOV_PREFIX_STRIP", "0", 1);
    }
    Corpus corpus(options.corpus);
    if (auto loaded = corpus.load(); !loaded) {
        std::cerr << "halvio explore: " << loaded.error() << "\n";
        return 2;
    }
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(options.seconds));
    nlohmann::json report = {{"sessions", 0},
                             {"actions", 0},
                             {"unjudged", 0},
                             {"seen", nlohmann::json::array()},
                             {"kept", 0},
                             {"mutants", 0},
                             {"loaded", corpus.loaded()},
                             {"failure", nullptr}};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::cerr << "halvio explore: cannot make " << folder.string() << ": " << error.message()
                  << "\n";
        return 2;
    }
    for (std::size_t index = static_cast<std::size_t>(options.worker);
         (!options.sessions || index < options.sessions) && Clock::now() < deadline &&
         index < firstFound(options.stop);
         index += options.workers) {
        const auto seed = ExploreRandom::sessionSeed(options.seed, index);
        SessionGenerator generator(settings, seed);
        // Every other session is made from the corpus, once there is one, where the run is
        // bounded by its time: a run of so many sessions makes each from its seed alone, so that
        // the same seed finds the same first failure whatever -j is.
        const bool mutant = !options.sessions && !corpus.empty() && seed % 2 == 1;
        // Run again and through the page, one session in so many: their breaks (a session no
        // replay repeats, a line the page runs otherwise) need no particular session, and every
        // session checked so costs three runs.
        const bool sampled = index % kAgainEvery == 0;
        auto outcome =
            mutant ? runner.checkWhole(corpus.mutant(seed, settings.releases), nullptr, sampled)
                   : runner.checkWhole(generator.start(), &generator, sampled);
        report["mutants"] = report["mutants"].get<std::size_t>() + (mutant ? 1 : 0);
        if (coverage && coverage->newlyReached() > 0) {
            if (auto kept = corpus.keep(outcome.session); !kept) {
                std::cerr << "halvio explore: " << kept.error() << "\n";
                return 2;
            }
            report["kept"] = report["kept"].get<std::size_t>() + 1;
        }
        report["sessions"] = report["sessions"].get<std::size_t>() + 1;
        report["actions"] = report["actions"].get<std::size_t>() + outcome.actions;
        report["unjudged"] = report["unjudged"].get<std::size_t>() + (outcome.unjudged ? 1 : 0);
        for (const auto& seen : outcome.seen)
            if (report["seen"].size() < kSeenKept)
                report["seen"].push_back("session " + std::to_string(index) + ": " + seen);
        if (!outcome.violation)
            continue;
        const auto foundAt = Clock::now();
        if (!lowestFound(options.stop, index, options.shrinkSeconds))
            break;
        claim(options.stop, index, true);
        const bool whole =
            outcome.violation->promise == "determinism" || outcome.violation->promise == "page";
        std::vector<std::string> unpredicted; // what the model could not tell, in the last trial
        auto trial = [&](const Session& session) {
            // Once a session below was reported, this one will not be: no more trials.
            if (firstFound(options.stop) < index)
                return std::optional<Shrinker::Found>();
            auto trial = whole ? runner.checkWhole(session) : runner.check(session);
            unpredicted = trial.unpredicted;
            if (!trial.lineFailed.empty() || !trial.violation)
                return std::optional<Shrinker::Found>();
            return std::optional<Shrinker::Found>({trial.session, *trial.violation});
        };
        const auto shrinkStarted = Clock::now();
        Shrinker shrinker(trial,
                          shrinkStarted + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(options.shrinkSeconds)),
                          settings.releases);
        auto shrunk = shrinker.shrink(outcome.session, *outcome.violation);
        // Reported only once it broke again, the same way: the shrunk session, or else the
        // session as it ran. One that does not is left unjudged, never reported. A break that
        // needs chance (two runs that disagree) may miss a check by chance, so the shrunk
        // session has a few before the whole one is taken instead.
        auto brokeAgain = [&](const std::optional<Shrinker::Found>& found) {
            return found && found->violation.sameAs(shrunk.violation);
        };
        auto again = trial(shrunk.session);
        for (int check = 1; check < kShrunkChecks && !brokeAgain(again); ++check)
            again = trial(shrunk.session);
        if (!brokeAgain(again)) {
            again = trial(outcome.session);
            if (again && again->violation.sameAs(*outcome.violation))
                shrunk = {again->session, again->violation, shrunk.trials + 1};
            else
                again.reset();
        }
        if (firstFound(options.stop) < index)
            break;
        if (!again) {
            claim(options.stop, index, false);
            report["unjudged"] = report["unjudged"].get<std::size_t>() + 1;
            if (report["seen"].size() < kSeenKept)
                report["seen"].push_back(
                    "session " + std::to_string(index) + " broke a promise (" +
                    outcome.violation->promise +
                    ") once and not again; left unjudged: " + outcome.violation->message);
            continue;
        }
        tellFound(options.stop, index);
        report["seconds"] = std::chrono::duration<double>(foundAt - started).count();
        report["failure"] =
            failureJSON(index, outcome.session.actions.size(), shrunk,
                        std::chrono::duration<double>(Clock::now() - shrinkStarted).count());
        report["failure"]["foundSeconds"] = report["seconds"];
        report["failure"]["unpredicted"] = unpredicted;
        std::cout << jsonText(report) << std::endl;
        return 0;
    }
    report["seconds"] = std::chrono::duration<double>(Clock::now() - started).count();
    std::cout << jsonText(report) << std::endl;
    return 0;
}

std::vector<std::string> workerArguments(const ExploreCommand::Options& options, unsigned worker,
                                         unsigned workers, const std::string& stop) {
    std::vector<std::string> words = {executable().string(),
                                      "--package",
                                      options.steeringPackage,
                                      "--request-timeout",
                                      std::to_string(options.requestTimeout),
                                      "explore",
                                      "--worker",
                                      std::to_string(worker),
                                      "--workers",
                                      std::to_string(workers),
                                      "--stop",
                                      stop,
                                      "--seed",
                                      std::to_string(options.seed),
                                      "--seconds",
                                      std::to_string(options.seconds),
                                      "--shrink-seconds",
                                      std::to_string(options.shrinkSeconds),
                                      "--sessions",
                                      std::to_string(options.sessions),
                                      "--releases",
                                      options.releases,
                                      "--idioms",
                                      options.idioms};
    for (const auto& tweak : options.tweaks)
        words.insert(words.end(), {"--tweak", std::filesystem::absolute(tweak).string()});
    if (!options.corpus.empty())
        words.insert(words.end(), {"--corpus", std::filesystem::absolute(options.corpus).string()});
    if (options.coverage)
        words.push_back("--coverage");
    return words;
}

// The script of a failure, with what it broke in its header, and the expect lines that make a
// run of it fail where the session did.
std::string scriptOf(const nlohmann::json& failure, const ExploreCommand::Options& options) {
    std::string message = failure["message"];
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::string text = "# halvio explore --seed " + std::to_string(options.seed) + ": session " +
                       std::to_string(failure["session"].get<std::size_t>()) +
                       " broke a promise (" + failure["promise"].get<std::string>() +
                       "): " + message + "\n# Shrunk from " +
                       std::to_string(failure["actions"].get<std::size_t>()) + " actions to " +
                       std::to_string(failure["shrunkActions"].get<std::size_t>()) + " in " +
                       std::to_string(failure["trials"].get<int>()) + " trials.\n";
    for (const auto& note : failure.value("unpredicted", nlohmann::json::array()))
        text += "# The model of the extension left unpredicted " + note.get<std::string>() + ".\n";
    for (const auto& line : failure["lines"])
        text += line.get<std::string>() + "\n";
    for (const auto& line : failure["expects"])
        text += line.get<std::string>() + "\n";
    return text;
}

// Runs the written script as a person would, to show that it fails there too.
std::string replayOf(const std::filesystem::path& script, const ExploreCommand::Options& options) {
    auto ending = ChildProcess::run({executable().string(), "--package", options.package,
                                     "--request-timeout", std::to_string(options.requestTimeout),
                                     "run", "--quiet", script.string()},
                                    std::chrono::duration<double>(120));
    std::string said = ending.errorText;
    while (!said.empty() && said.back() == '\n')
        said.pop_back();
    said = said.substr(said.rfind('\n') == std::string::npos ? 0 : said.rfind('\n') + 1);
    std::string how = ending.exitCode ? "exit " + std::to_string(*ending.exitCode)
                                      : "killed by signal " + std::to_string(ending.signal);
    return "halvio run " + script.string() + ": " + how + (said.empty() ? "" : ": " + said);
}

std::string share(std::size_t part, std::size_t whole, const char* what) {
    return std::to_string(part) + " of " + std::to_string(whole) + " " + what + " (" +
           std::to_string(whole ? part * 100 / whole : 0) + "%)";
}

// What steered the run: the deliverables' code its sessions reached, in the explore build, and
// the corpus of sessions that reached new code.
std::vector<std::string> steering(const std::vector<nlohmann::json>& reports,
                                  const ExploreCommand::Options& options,
                                  const std::filesystem::path& folder, unsigned jobs) {
    std::vector<std::string> lines;
    if (options.coverage) {
        std::vector<std::filesystem::path> counters;
        for (unsigned worker = 0; worker < jobs; ++worker)
            counters.push_back(folder / ("worker-" + std::to_string(worker)) / "coverage");
        std::string line = "the deliverables' code reached (the explore build, by gcov):";
        const auto reached = Coverage::report(counters, options.steeringPackage + ".sources");
        for (const auto& part : reached)
            line += (&part == &reached.front() ? " " : "; ") + part.part + " " +
                    share(part.lines, part.linesTotal, "lines") + ", " +
                    share(part.branches, part.branchesTotal, "branches");
        lines.push_back(reached.empty() ? line + " none could be read" : line);
    }
    std::size_t kept = 0, mutants = 0;
    for (const auto& report : reports) {
        kept += report["kept"].get<std::size_t>();
        mutants += report["mutants"].get<std::size_t>();
    }
    if (options.coverage || !options.corpus.empty())
        lines.push_back(
            "corpus: " + std::to_string(kept) + " sessions reached new code, " +
            std::to_string(mutants) + " sessions were made from kept ones" +
            (options.corpus.empty()
                 ? ""
                 : "; kept in " + options.corpus + " (" +
                       std::to_string(reports.empty() ? 0
                                                      : reports[0]["loaded"].get<std::size_t>()) +
                       " there at the start)"));
    return lines;
}

int report(const std::vector<nlohmann::json>& reports, const ExploreCommand::Options& options,
           const std::filesystem::path& folder, unsigned jobs) {
    std::size_t sessions = 0, actions = 0, unjudged = 0;
    double seconds = 0;
    const nlohmann::json* failure = nullptr;
    std::vector<std::string> seen;
    for (const auto& report : reports) {
        sessions += report["sessions"].get<std::size_t>();
        actions += report["actions"].get<std::size_t>();
        unjudged += report["unjudged"].get<std::size_t>();
        for (const auto& note : report["seen"])
            seen.push_back(note.get<std::string>());
        seconds += report["seconds"].get<double>();
        const auto& found = report["failure"];
        if (found.is_object() && (!failure || found["session"] < (*failure)["session"]))
            failure = &found;
    }
    std::cout << "halvio explore: " << sessions << " sessions, " << actions << " actions, "
              << secondsText(seconds / std::max(jobs, 1u)) << " s on " << jobs << " at once ("
              << secondsText(seconds > 0 ? actions / seconds : 0) << " actions a second a core)";
    if (!seen.empty()) {
        std::cout << "\nslow processes, given " << std::defaultfloat << options.requestTimeout
                  << " s a request and " << options.requestTimeout * SessionRunner::kRetryFactor
                  << " s the second time (no break of a promise; " << unjudged << " session"
                  << (unjudged == 1 ? "" : "s") << " left unjudged):";
        for (const auto& note : seen)
            std::cout << "\n  " << note;
    }
    const auto steered = steering(reports, options, folder, jobs);
    for (const auto& line : steered)
        std::cout << "\n" << line;
    if (!failure) {
        std::cout << (seen.empty() && steered.empty() ? "; " : "\n") << "every promise held (seed "
                  << options.seed << ")" << std::endl;
        return 0;
    }
    std::cout << "\n";
    const auto file = std::filesystem::path(options.out) /
                      ("explore-" + std::to_string(options.seed) + "-" +
                       std::to_string((*failure)["session"].get<std::size_t>()) + ".halvio");
    const std::string script = scriptOf(*failure, options);
    // Its name is known beforehand; a link planted there is refused, never written through.
    if (auto written = OutputFile::writeWhole(file, script); !written) {
        std::cerr << "halvio explore: cannot write " << file.string() << ": " << written.error()
                  << "; the script:\n"
                  << script;
        return 2;
    }
    std::cout << "session " << (*failure)["session"] << " of seed " << options.seed
              << " broke a promise (" << (*failure)["promise"].get<std::string>()
              << "): " << (*failure)["message"].get<std::string>() << "\nfound after "
              << secondsText((*failure)["foundSeconds"].get<double>()) << " s, shrunk from "
              << (*failure)["actions"] << " actions to " << (*failure)["shrunkActions"] << " in "
              << (*failure)["trials"] << " trials ("
              << secondsText((*failure)["shrinkSeconds"].get<double>()) << " s), written to "
              << file.string() << ":\n\n"
              << script << "\n"
              << replayOf(file, options) << std::endl;
    return 1;
}

// The devices' roots are kept in memory where the machine has a folder that is: nothing a device
// writes need outlive its session, and a file system in memory makes the writes' flushes free.
std::filesystem::path inMemory() {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code error;
    return std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0
               ? memory
               : std::filesystem::temp_directory_path();
}

int usageError(const std::string& message, const std::string& usage) {
    std::cerr << "halvio explore: " << message << "\n" << usage << "\n";
    return 2;
}

// The folder a found script goes to, made and found writable before any session runs, so that
// an hour of exploring does not end in a script that cannot be kept.
platform::ErrorOr<void> outputFolder(const std::string& folder) {
    std::error_code error;
    if (std::filesystem::exists(folder, error) && !std::filesystem::is_directory(folder, error))
        return platform::Error{"--out " + folder + ": it is no folder"};
    std::filesystem::create_directories(folder, error);
    if (error)
        return platform::Error{"--out " + folder + ": cannot make the folder: " + error.message()};
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return platform::Error{"--out " + folder +
                               ": cannot write into it: " + std::strerror(errno)};
    return {};
}

} // namespace

CLI::App* ExploreCommand::add(CLI::App& app, Options& options) {
    auto* command = app.add_subcommand(
        "explore", "random sessions against the promises; a failure shrunk to a script");
    command->final_callback(
        [command, &options] { options.usage = CommandLine::usageOf(*command, "usage: halvio "); });
    CommandLine::seconds(command->add_option("--seconds", options.seconds, "how long to explore"))
        ->type_name("S")
        ->capture_default_str();
    CommandLine::wholeNumber(
        command->add_option("--seed", options.seed, "the seed; the default is a new one, printed"))
        ->type_name("N")
        ->each([&options](const std::string&) { options.seedGiven = true; });
    CommandLine::wholeNumber(
        command->add_option("--sessions", options.sessions,
                            "stop after this many sessions (0: as many as the time allows)"))
        ->type_name("N");
    AxisOptions::addReleasesAndIdioms(*command, options.releases, options.idioms);
    AxisOptions::addJobs(*command, options.jobs, "sessions");
    command->add_option("--out", options.out, "the folder the shrunk script is written to")
        ->type_name("DIR")
        ->capture_default_str();
    command
        ->add_option("--tweak", options.tweaks,
                     "a tweak put into every device before boot, its filter plist beside it")
        ->type_name("DYLIB");
    CommandLine::seconds(command->add_option("--shrink-seconds", options.shrinkSeconds,
                                             "how long shrinking a failure may take"))
        ->type_name("S")
        ->capture_default_str();
    command
        ->add_option("--corpus", options.corpus,
                     "a folder of sessions to start from, where the sessions that reach new "
                     "code are kept")
        ->type_name("DIR");
    command->add_option("--worker", options.worker)->group("");
    command->add_flag("--coverage", options.coverage)->group("");
    command->add_option("--workers", options.workers)->group("");
    command->add_option("--stop", options.stop)->group("");
    CommandLine::addExamples(
        *command,
        {{"halvio explore --seconds 60", "a minute of sessions on every release, phone and pad"},
         {"halvio explore --seed 3 --sessions 10", "the same ten sessions as any run of seed 3"},
         {"halvio explore --releases 8.0-8.4 --idioms pad --tweak My.dylib",
          "iOS 8 on an iPad, with a tweak of your own beside the package"}});
    return command;
}

int ExploreCommand::run(Options options) {
    if (options.worker >= 0)
        return work(options);
    auto releases = MatrixAxis::releases(options.releases);
    auto idioms = MatrixAxis::idioms(options.idioms);
    for (const auto* axis : {&releases, &idioms})
        if (!*axis)
            return usageError(axis->error(), options.usage);
    for (const auto& tweak : options.tweaks)
        if (std::error_code error;
            !std::filesystem::is_regular_file(tweak, error) ||
            !std::filesystem::is_regular_file(
                std::filesystem::path(tweak).replace_extension(".plist"), error))
            return usageError("--tweak " + tweak + ": no such library with its filter plist " +
                                  "beside it",
                              options.usage);
    if (auto ready = outputFolder(options.out); !ready)
        return usageError(ready.error(), options.usage);
    options.releases = join(*releases, ",");
    options.idioms = join(*idioms, ",");
    if (!options.seedGiven)
        options.seed = std::random_device{}() * 4294967296ULL + std::random_device{}();
    const unsigned jobs = options.jobs ? options.jobs : AxisOptions::coresToRunOn();
    // halvio's own package is explored in its explore build, beside it, where the build made one.
    const auto explore = std::filesystem::path(defaultPackage()).replace_filename(kExploreBuild);
    std::error_code error;
    options.coverage = std::filesystem::absolute(defaultPackage()) == options.package &&
                       std::filesystem::is_regular_file(explore, error);
    options.steeringPackage = options.coverage ? explore.string() : options.package;
    std::cout << "halvio explore: seed " << options.seed << ", releases " << options.releases
              << ", idioms " << options.idioms << ", " << options.seconds << " s on " << jobs
              << " at once" << (options.coverage ? ", steered by the explore build's coverage" : "")
              << std::endl;
    TemporaryRoot folder(inMemory());
    if (folder.path().empty())
        return usageError("cannot make a temporary folder", options.usage);
    const std::string stop = (folder.path() / "stop").string();
    std::vector<ChildProcess::Ending> endings(jobs);
    {
        std::vector<std::jthread> workers;
        for (unsigned worker = 0; worker < jobs; ++worker)
            workers.emplace_back([&, worker] {
                endings[worker] = ChildProcess::run(
                    workerArguments(options, worker, jobs, stop),
                    // Its sessions, a wait for a shrink below its own, then its own shrink.
                    std::chrono::duration<double>(options.seconds +
                                                  claimWaitSeconds(options.shrinkSeconds) +
                                                  options.shrinkSeconds + 120));
            });
    }
    std::vector<nlohmann::json> reports;
    for (const auto& ending : endings) {
        auto parsed = nlohmann::json::parse(ending.lastLine, nullptr, false);
        if (ending.exitCode != 0 || !parsed.is_object()) {
            std::cerr << "halvio explore: a worker ended without its report ("
                      << (ending.exitCode ? "exit " + std::to_string(*ending.exitCode)
                                          : "signal " + std::to_string(ending.signal))
                      << "):\n"
                      << ending.errorText << "\n";
            return 2;
        }
        // A sanitizer's report in a device's console need not end its process; it is shown,
        // so that a build with sanitizers fails wherever such reports fail it.
        if (ending.errorText.find("Sanitizer") != std::string::npos ||
            ending.errorText.find("runtime error: ") != std::string::npos)
            std::cerr << ending.errorText;
        reports.push_back(parsed);
    }
    return report(reports, options, folder.path(), jobs);
}

} // namespace sim::explore
