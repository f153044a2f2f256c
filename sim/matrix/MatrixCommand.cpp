#include <matrix/MatrixCommand.h>

#include <device/TemporaryRoot.h>
#include <device/UnpackedPackage.h>
#include <matrix/AxisOptions.h>
#include <matrix/MatrixAxis.h>
#include <matrix/MatrixPage.h>
#include <matrix/MatrixReport.h>
#include <matrix/MatrixResults.h>
#include <matrix/MatrixRunner.h>
#include <matrix/MatrixScript.h>
#include <matrix/MatrixShard.h>
#include <runner/CommandLine.h>
#include <runner/ScriptSet.h>
#include <script/NumberWord.h>
#include <support/Executable.h>
#include <support/TerminalColour.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <variant>

namespace sim {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Job = MatrixRunner::Job;

constexpr const char* kTraceModes[] = {"all", "failed", "none"};
// The least room a memory file system must have to take the rows' roots.
constexpr unsigned long long kRoomInMemory = 1ull << 30;

int usageError(const std::string& message, const std::string& usage) {
    std::cerr << "halvio matrix: " << message << "\n" << usage << "\n";
    return 2;
}

int failure(const std::string& message) {
    std::cerr << "halvio matrix: " << message << "\n";
    return 2;
}

// The table's lines fit the terminal; elsewhere (a pipe, a file, a CI system's log) they are
// held to $COLUMNS or to a width that reads well in a log. The whole text of every cell is in
// the JSON and the report.
std::size_t tableWidth() {
    constexpr std::size_t kWidthOffTerminal = 160;
    winsize size = {};
    if (::isatty(STDOUT_FILENO) && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col)
        return size.ws_col;
    const char* columns = std::getenv("COLUMNS");
    if (auto width = parseDecimal<std::size_t>(columns ? columns : ""); width && *width)
        return *width;
    return kWidthOffTerminal;
}

// Where the rows' roots are made: in TMPDIR when it is set; else in memory (/dev/shm) where that
// is a file system the hosts can load libraries from, with room to spare, since making and
// removing a root's files on a disk takes much of a short row's time; else in the system's
// temporary folder.
fs::path rootsParent() {
    const char* chosen = std::getenv("TMPDIR");
    struct statvfs memory = {};
    if ((!chosen || !*chosen) && ::statvfs("/dev/shm", &memory) == 0 &&
        !(memory.f_flag & (ST_NOEXEC | ST_RDONLY)) &&
        static_cast<unsigned long long>(memory.f_bavail) * memory.f_frsize >= kRoomInMemory &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return fs::temp_directory_path();
}

std::string rowKey(const std::string& script, const MatrixCombination& combination) {
    return script + "\n" + combination.name();
}

// What --last-failed takes from the last run: the rows that did not pass, and their scripts,
// found from the folder that run was started in.
struct LastFailed {
    std::set<std::string> rows;
    ScriptSet::Scripts scripts;
    std::vector<std::string> orientations;
};

LastFailed lastFailed(const MatrixResults::Kept& kept) {
    LastFailed last;
    std::set<std::string> scripts, orientations;
    for (const auto& row : kept.rows) {
        if (row.result == MatrixRow::Result::pass)
            continue;
        last.rows.insert(rowKey(row.script, row.combination));
        if (row.combination.orientation && orientations.insert(*row.combination.orientation).second)
            last.orientations.push_back(*row.combination.orientation);
        if (!scripts.insert(row.script).second)
            continue;
        fs::path path = row.script;
        if (path.is_relative() && !kept.run.folder.empty())
            path = kept.run.folder / path;
        last.scripts.push_back({row.script, fs::absolute(path)});
    }
    return last;
}

// The scripts named, or the last run's failed ones, picked by --grep.
platform::ErrorOr<ScriptSet::Scripts> scriptsOf(const MatrixCommand::Options& options,
                                                const LastFailed* last) {
    auto scripts =
        options.files.empty() && last ? last->scripts : TRY(ScriptSet::expand(options.files));
    if (options.grep.empty())
        return scripts;
    auto picked = TRY(ScriptSet::grep(scripts, options.grep));
    if (picked.empty())
        return platform::Error{"--grep '" + options.grep + "' picks none of the " +
                               std::to_string(scripts.size()) +
                               (scripts.size() == 1 ? " script" : " scripts")};
    return picked;
}

platform::ErrorOr<std::vector<MatrixScript>> readScripts(const ScriptSet::Scripts& scripts) {
    std::vector<MatrixScript> read;
    for (const auto& script : scripts) {
        if (script.path.empty())
            return platform::Error{"the matrix reads no script from standard input; name a file"};
        read.push_back(TRY(MatrixScript::read(script.name, script.path)));
    }
    return read;
}

struct Axes {
    MatrixAxis::Values releases, idioms, orientations;
};

platform::ErrorOr<Axes> axesOf(const MatrixCommand::Options& options, const LastFailed* last) {
    Axes axes;
    // Rerunning what failed, an axis not given takes every value, so that the last run's rows
    // are all there to pick.
    axes.releases =
        TRY(MatrixAxis::releases(last && !options.releasesGiven ? "all" : options.releases));
    axes.idioms = TRY(MatrixAxis::idioms(last && !options.idiomsGiven ? "all" : options.idioms));
    if (last && !options.orientationsGiven)
        axes.orientations = last->orientations;
    else if (!options.orientations.empty())
        axes.orientations = TRY(MatrixAxis::orientations(options.orientations));
    return axes;
}

// Every row of every script in turn, with its place among them all; then those of the shard
// (and, rerunning what failed, those that failed last time).
struct Plan {
    std::vector<Job> jobs;
    std::vector<std::size_t> places;
};

Plan plan(const std::vector<MatrixScript>& scripts, const Axes& axes, const MatrixShard& shard,
          const LastFailed* last) {
    Plan plan;
    std::size_t place = 0;
    for (const auto& script : scripts)
        for (auto& combination :
             script.combinations(axes.releases, axes.idioms, axes.orientations)) {
            if (last && !last->rows.contains(rowKey(script.name(), combination)))
                continue;
            if (shard.picks(place))
                plan.jobs.push_back({&script, std::move(combination)}),
                    plan.places.push_back(place);
            ++place;
        }
    return plan;
}

// The rows, each with a trace as --traces asks. For the rows that did not pass the trace is
// made by running them once more with one (writing a trace costs a run about as much as the run
// itself, and most rows pass); a second run that ends otherwise says so on its row. A row ended
// at its limit is not run again, which would take the whole limit once more.
std::vector<MatrixRow> runRows(MatrixRunner& runner, const Plan& plan, const std::string& traces) {
    auto rows = runner.run(plan.jobs, traces == "all");
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i].place = plan.places[i];
    if (traces != "failed")
        return rows;
    std::vector<Job> again;
    std::vector<std::size_t> where;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].pastLimit)
            rows[i].traceNote = "no trace: run again it would take the row's limit once more; "
                                "--traces all keeps one of every row as it runs";
        else if (rows[i].result != MatrixRow::Result::pass) {
            again.push_back(plan.jobs[i]);
            where.push_back(i);
        }
    }
    auto traced = runner.run(again, true);
    for (std::size_t k = 0; k < traced.size(); ++k) {
        auto& row = rows[where[k]];
        const auto& rerun = traced[k];
        row.trace = rerun.trace;
        row.levels = rerun.levels;
        row.levelTimes = rerun.levelTimes;
        row.startLevel = rerun.startLevel;
        row.expected = rerun.expected;
        row.traceTime = rerun.traceTime;
        row.traceLine = rerun.traceLine;
        if (rerun.result != row.result || rerun.line != row.line)
            row.traceNote = std::string("the trace is of a second run, which ended otherwise: ") +
                            MatrixRow::resultName(rerun.result) +
                            (rerun.line ? " at line " + std::to_string(rerun.line) : "");
    }
    return rows;
}

// The scripts that set an axis themselves, whose rows run on their own value alone.
void tellPins(std::ostream& out, const std::vector<MatrixScript>& scripts) {
    for (const auto& script : scripts) {
        if (script.pinned().empty())
            continue;
        out << "note: " << script.name() << " sets " << MatrixCombination::pinsText(script.pinned())
            << " itself; its rows run on that alone, marked (pinned)\n";
    }
}

// The rows' devices get the package unpacked once, in the rows' folder, rather than each
// unpacking it again.
platform::ErrorOr<fs::path> unpackedPackage(const std::string& package, const fs::path& folder,
                                            std::unique_ptr<UnpackedPackage>& unpacked) {
    std::error_code error;
    if (fs::is_directory(package, error))
        return fs::absolute(package);
    unpacked = TRY(UnpackedPackage::unpack(fs::absolute(package), folder));
    return unpacked->folder();
}

} // namespace

CLI::App* MatrixCommand::add(CLI::App& app, Options& options) {
    auto* command = app.add_subcommand(
        "matrix", "run scripts on every combination of releases and idioms, at once");
    command->add_option("FILE", options.files, "scripts, folders of them and patterns");
    AxisOptions::addReleasesAndIdioms(*command, options.releases, options.idioms);
    command
        ->add_option("--orientations", options.orientations,
                     "device orientations (1,3), ranges (1-4) or all; none: the script's own")
        ->type_name("ORIENTATION,...");
    command->final_callback([command, &options] {
        options.usage = CommandLine::usageOf(*command, "usage: halvio ");
        options.releasesGiven = command->get_option("--releases")->count() > 0;
        options.idiomsGiven = command->get_option("--idioms")->count() > 0;
        options.orientationsGiven = command->get_option("--orientations")->count() > 0;
    });
    AxisOptions::addJobs(*command, options.jobs, "rows");
    CommandLine::seconds(command->add_option("--row-timeout", options.rowLimit,
                                             "seconds one row may take before it is ended as hung"))
        ->type_name("SECONDS")
        ->capture_default_str();
    command->add_option("--shard", options.shard, "run shard K of N: every Nth row from the Kth")
        ->type_name("K/N");
    command->add_option("--grep", options.grep, "only the scripts whose paths match PATTERN")
        ->type_name("PATTERN");
    command->add_flag("--last-failed", options.lastFailed,
                      "only the rows that did not pass in the results folder's last run");
    command
        ->add_option("--output", options.output, "the results folder; halvio-results unless given")
        ->type_name("DIR");
    command
        ->add_option("--traces", options.traces,
                     "which rows keep a trace in the results folder: all, failed or none")
        ->type_name("all|failed|none")
        ->capture_default_str();
    command->add_flag("--json", options.json, "every row one JSON object a line");
    command->add_option("--junit", options.junit, "also write the rows as JUnit XML to FILE")
        ->type_name("FILE");
    command->add_option("--html", options.html, "also write the report to FILE")->type_name("FILE");
    CommandLine::addExamples(
        *command,
        {{"halvio matrix demo/matrix.halvio", "every release the device knows, phone and pad"},
         {"halvio matrix tests/scripts demo/matrix.halvio",
          "every script of the folder and the one named, in one run with one results folder"},
         {"halvio matrix --releases '>=9' --idioms pad s.halvio", "iOS 9 and later, on an iPad"},
         {"halvio matrix --last-failed", "only the rows that did not pass in the last run"},
         {"halvio matrix suite --shard 2/3 --output results-2",
          "a third of the rows, for one of three CI jobs; halvio merge-reports joins them"}});
    return command;
}

namespace {

// A matrix made ready before any device starts: its rows planned, its scripts read, and its
// results folder checked and locked.
struct Prepared {
    MatrixShard shard;
    std::string folder;
    std::vector<MatrixScript> scripts = {};
    std::optional<MatrixResults> results = {};
    Plan rows = {};
    std::vector<std::string> lost = {}; // the traces that could not be kept, each with why
};

// The results folder and the files given, each checked to be written, none of them one of the
// scripts; the exit code of the first that is not so.
std::optional<int> checkOutputs(const MatrixCommand::Options& options, Prepared& prepared,
                                const ScriptSet::Scripts& scripts) {
    std::vector<fs::path> inputs;
    for (const auto& script : scripts)
        inputs.push_back(script.path);
    auto results = MatrixResults::open(prepared.folder, inputs);
    if (!results)
        return failure(results.error());
    prepared.results.emplace(std::move(*results));
    for (const auto& [option, file] :
         {std::pair{"--junit", options.junit}, {"--html", options.html}})
        if (!file.empty())
            if (auto checked = MatrixResults::checkFile(option, file, inputs); !checked)
                return failure(checked.error());
    if (!options.junit.empty() && !options.html.empty() &&
        fs::weakly_canonical(options.junit) == fs::weakly_canonical(options.html))
        return failure("--junit and --html name one file, " + options.junit);
    return std::nullopt;
}

// The results folder's files, and those given to write the JUnit and the report to as well.
platform::ErrorOr<void> writeResults(const MatrixCommand::Options& options, Prepared& prepared,
                                     const MatrixReport& report, const MatrixResults::Run& run) {
    if (auto written = prepared.results->write(report, run); !written)
        return platform::Error{"cannot write the results: " + written.error()};
    if (!options.junit.empty())
        TRY(MatrixResults::writeFile(options.junit, report.junit()));
    if (!options.html.empty())
        TRY(MatrixResults::writeFile(options.html, MatrixPage::html(report)));
    return {};
}

// Every check of the arguments, the scripts and the outputs, or the exit code when the run stops
// before it starts (0 when nothing is left to rerun).
std::variant<Prepared, int> prepare(const MatrixCommand::Options& options) {
    auto shard = MatrixShard::parse(options.shard);
    if (!shard)
        return usageError(shard.error(), options.usage);
    if (std::find(std::begin(kTraceModes), std::end(kTraceModes), options.traces) ==
        std::end(kTraceModes))
        return usageError("--traces takes all, failed or none, not '" + options.traces +
                              "'; the traces go to the results folder (--output DIR)",
                          options.usage);
    if (options.files.empty() && !options.lastFailed)
        return usageError("name the scripts (files, folders or patterns), or rerun what failed "
                          "with --last-failed",
                          options.usage);
    Prepared prepared{.shard = *shard,
                      .folder =
                          options.output.empty() ? MatrixResults::kDefaultFolder : options.output};
    std::optional<LastFailed> last;
    if (options.lastFailed) {
        auto kept = MatrixResults::read(prepared.folder);
        if (!kept)
            return failure(kept.error() + "; --last-failed reruns what did not pass there");
        last = lastFailed(*kept);
    }
    auto axes = axesOf(options, last ? &*last : nullptr);
    if (!axes)
        return usageError(axes.error(), options.usage);
    auto scripts = scriptsOf(options, last ? &*last : nullptr);
    if (!scripts)
        return usageError(scripts.error(), options.usage);
    if (last && last->rows.empty()) {
        std::cerr << "halvio matrix: every row passed in the last run in " << prepared.folder
                  << "; nothing to run\n";
        return 0;
    }
    auto read = readScripts(*scripts);
    if (!read)
        return failure(read.error());
    prepared.scripts = std::move(*read);
    if (auto checked = checkOutputs(options, prepared, *scripts); checked)
        return *checked;
    prepared.rows = plan(prepared.scripts, *axes, *shard, last ? &*last : nullptr);
    // Rerunning what failed, a pick that leaves none of it keeps the record as it is.
    if (last && prepared.rows.jobs.empty()) {
        std::cerr << "halvio matrix: none of the rows that did not pass in the last run in "
                  << prepared.folder << " is among the scripts and combinations given; nothing "
                  << "to run\n";
        return 0;
    }
    return prepared;
}

// The rows run, each on a root of its own in one temporary folder where the package is
// unpacked once for them all; or the exit code of a folder or package that cannot be had.
std::variant<std::vector<MatrixRow>, int>
runAll(const MatrixCommand::Options& options, Prepared& prepared, unsigned jobs, double& seconds) {
    TemporaryRoot roots(rootsParent());
    if (roots.path().empty())
        return failure("cannot make a temporary folder for the devices' roots");
    std::unique_ptr<UnpackedPackage> unpacked;
    auto package = unpackedPackage(options.package, roots.path(), unpacked);
    if (!package)
        return failure(package.error());
    MatrixRunner runner({.halvio = executable(),
                         .package = *package,
                         .roots = roots.path(),
                         .requestTimeout = options.requestTimeout,
                         .rowLimit = options.rowLimit,
                         .jobs = jobs});
    const auto started = Clock::now();
    auto rows = runRows(runner, prepared.rows, options.traces);
    seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // The traces are kept while the folder they were written in is there.
    prepared.lost = prepared.results->keepTraces(rows, roots.path());
    return rows;
}

} // namespace

int MatrixCommand::run(const Options& options) {
    auto ready = prepare(options);
    if (auto* stopped = std::get_if<int>(&ready))
        return *stopped;
    auto& prepared = std::get<Prepared>(ready);
    const unsigned jobs = options.jobs ? options.jobs : AxisOptions::coresToRunOn();
    double seconds = 0;
    auto ran = runAll(options, prepared, jobs, seconds);
    if (auto* stopped = std::get_if<int>(&ran))
        return *stopped;
    const auto& scripts = prepared.scripts;
    MatrixReport report(std::move(std::get<std::vector<MatrixRow>>(ran)),
                        scripts.size() == 1 ? fs::path(scripts.front().name()).filename().string()
                                            : std::to_string(scripts.size()) + " scripts",
                        seconds, jobs);
    // Under --json standard output holds the rows alone.
    std::ostream& told = options.json ? std::cerr : std::cout;
    std::cout << (options.json ? report.jsonLines()
                               : report.table(tableWidth(), TerminalColour::wanted()))
              << std::flush;
    tellPins(told, scripts);
    const auto& shard = prepared.shard;
    told << (shard.name().empty() ? "" : shard.name() + " of ") << report.summary() << std::endl;
    const MatrixResults::Run run{.folder = fs::current_path(),
                                 .shard = shard.count > 1 ? options.shard : "",
                                 .seconds = seconds,
                                 .jobs = jobs,
                                 .traces = options.traces};
    if (auto written = writeResults(options, prepared, report, run); !written)
        return failure(written.error());
    MatrixResults::tell(told, prepared.folder, MatrixResults::traces(report.rows()));
    // A trace that could not be kept is named, and fails a run whose rows all passed.
    for (const auto& why : prepared.lost)
        failure(why);
    return prepared.lost.empty() || report.exitCode() != 0 ? report.exitCode() : 2;
}

} // namespace sim
