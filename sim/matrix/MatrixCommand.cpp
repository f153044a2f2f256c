#include "MatrixCommand.h"

#include "AxisOptions.h"
#include "CommandLine.h"
#include "Executable.h"
#include "MatrixAxis.h"
#include "MatrixGuard.h"
#include "MatrixPage.h"
#include "MatrixReport.h"
#include "MatrixRunner.h"
#include "MatrixShard.h"
#include "OutputFile.h"
#include "ScriptLine.h"
#include "TemporaryRoot.h"
#include "TerminalColour.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;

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
    std::size_t width = 0;
    if (columns && *columns) {
        const char* end = columns + std::strlen(columns);
        if (auto [at, error] = std::from_chars(columns, end, width);
            error == std::errc() && at == end && width)
            return width;
    }
    return kWidthOffTerminal;
}

// The script's lines, with every guard in it checked before any device starts: a bad guard is
// the script's fault on every row alike. A line that does not split has no guard to check; each
// run stops on it.
platform::ErrorOr<std::vector<std::string>> readScript(const std::string& file) {
    std::ifstream input(file);
    std::error_code folder;
    if (!input || std::filesystem::is_directory(file, folder))
        return platform::Error{"cannot read the script " + file};
    std::vector<std::string> lines;
    for (std::string line; std::getline(input, line);) {
        lines.push_back(line);
        auto split = splitScriptLine(line);
        auto guard = !split || split->words.empty()
                         ? std::nullopt
                         : MatrixGuard::split(split->words.front()).guard;
        if (!guard)
            continue;
        if (auto parsed = MatrixGuard::parse(*guard); !parsed)
            return platform::Error{file + ":" + std::to_string(lines.size()) + ": " +
                                   parsed.error()};
    }
    return lines;
}

// The report written, its folders made as needed, or why it could not be, as the system gives
// the reason.
platform::ErrorOr<void> writeReport(const std::string& file, const std::string& text) {
    std::error_code error;
    if (auto folder = std::filesystem::path(file).parent_path(); !folder.empty())
        if (!std::filesystem::create_directories(folder, error) && error)
            return platform::Error{"cannot make the folder " + folder.string() + ": " +
                                   error.message()};
    errno = 0;
    std::ofstream output(file, std::ios::binary | std::ios::trunc);
    if (output) {
        output << text;
        output.close();
    }
    if (output)
        return {};
    return platform::Error{errno ? std::strerror(errno) : "the file system refused it"};
}

// The traces of the rows that did not pass go to the folder, named after their combination,
// each made as a file of its own (a link planted at the name is refused, never written through);
// the others go with the devices' roots. What the rows' traces that could not be kept, and why.
platform::ErrorOr<std::vector<std::string>> keepTraces(std::vector<MatrixRow>& rows,
                                                       const std::string& folder) {
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    if (error)
        return platform::Error{"cannot make the folder " + folder + ": " + error.message()};
    std::vector<std::string> lost;
    for (auto& row : rows) {
        std::ifstream trace(row.trace, std::ios::binary);
        if (row.result == MatrixRow::Result::pass || folder.empty() || !trace) {
            row.trace.clear(); // passed, or a run that ended before it made its trace
            continue;
        }
        std::string name = row.combination.name();
        std::replace(name.begin(), name.end(), ' ', '-');
        const auto kept = std::filesystem::absolute(folder) / (name + ".halviotrace");
        const std::string bytes{std::istreambuf_iterator<char>(trace), {}};
        if (auto written = OutputFile::writeWhole(kept, bytes); !written) {
            lost.push_back("cannot keep the trace of " + row.combination.name() + " as " +
                           kept.string() + ": " + written.error());
            row.trace.clear();
        } else {
            row.trace = kept;
        }
    }
    return lost;
}

} // namespace

CLI::App* MatrixCommand::add(CLI::App& app, Options& options) {
    auto* command = app.add_subcommand(
        "matrix", "run a script once on every combination of releases and idioms, at once");
    command->add_option("FILE", options.file, "the script")->required();
    command->final_callback(
        [command, &options] { options.usage = CommandLine::usageOf(*command, "usage: halvio "); });
    AxisOptions::addReleasesAndIdioms(*command, options.releases, options.idioms);
    command
        ->add_option("--orientations", options.orientations,
                     "device orientations (1,3), ranges (1-4) or all; none: the script's own")
        ->type_name("ORIENTATION,...");
    AxisOptions::addJobs(*command, options.jobs, "combinations");
    CommandLine::seconds(
        command->add_option("--row-timeout", options.rowLimit,
                            "seconds one combination may take before it is ended as hung"))
        ->type_name("SECONDS")
        ->capture_default_str();
    command
        ->add_option("--shard", options.shard,
                     "run shard K of N: every Nth combination from the Kth")
        ->type_name("K/N");
    command->add_flag("--json", options.json, "every row one JSON object a line");
    command->add_option("--junit", options.junit, "also write the rows as JUnit XML to FILE")
        ->type_name("FILE");
    command
        ->add_option("--traces", options.traces,
                     "keep a trace of each row that did not pass in DIR, for halvio show")
        ->type_name("DIR");
    command
        ->add_option("--html", options.html,
                     "also write the rows to FILE as one page that loads nothing else")
        ->type_name("FILE");
    CommandLine::addExamples(
        *command,
        {{"halvio matrix demo/matrix.halvio", "every release the device knows, phone and pad"},
         {"halvio matrix --releases '>=9' --idioms pad s.halvio", "iOS 9 and later, on an iPad"},
         {"halvio matrix s.halvio --junit matrix.xml --html matrix.html --traces traces",
          "the table, and the rows for CI, for a browser and, where one failed, for halvio show"},
         {"halvio matrix s.halvio --shard 2/3", "a third of the combinations, for one of three CI "
                                                "jobs"}});
    return command;
}

int MatrixCommand::run(const Options& options) {
    auto releases = MatrixAxis::releases(options.releases);
    auto idioms = MatrixAxis::idioms(options.idioms);
    auto orientations = options.orientations.empty()
                            ? platform::ErrorOr<MatrixAxis::Values>(MatrixAxis::Values{})
                            : MatrixAxis::orientations(options.orientations);
    for (const auto* axis : {&releases, &idioms, &orientations})
        if (!*axis)
            return usageError(axis->error(), options.usage);
    auto shard = MatrixShard::parse(options.shard);
    if (!shard)
        return usageError(shard.error(), options.usage);
    auto lines = readScript(options.file);
    if (!lines)
        return failure(lines.error());
    TemporaryRoot roots;
    if (roots.path().empty())
        return failure("cannot make a temporary folder for the devices' roots");
    const unsigned jobs = options.jobs ? options.jobs : AxisOptions::coresToRunOn();
    MatrixRunner runner({.halvio = executable(),
                         .script = std::filesystem::absolute(options.file),
                         .package = std::filesystem::absolute(options.package),
                         .roots = roots.path(),
                         .requestTimeout = options.requestTimeout,
                         .rowLimit = options.rowLimit,
                         .jobs = jobs,
                         .traces = !options.traces.empty() || !options.html.empty()});
    const auto started = Clock::now();
    auto rows = runner.run(shard->pick(MatrixCombination::every(*releases, *idioms, *orientations)),
                           *lines);
    auto lost = keepTraces(rows, options.traces);
    if (!lost)
        return failure(lost.error());
    MatrixReport report(std::move(rows), std::filesystem::path(options.file).filename().string(),
                        std::chrono::duration<double>(Clock::now() - started).count(), jobs);
    // Under --json standard output holds the rows alone.
    std::cout << (options.json ? report.jsonLines()
                               : report.table(tableWidth(), TerminalColour::wanted()))
              << std::flush;
    (options.json ? std::cerr : std::cout)
        << (shard->name().empty() ? "" : shard->name() + " of ") << report.summary() << std::endl;
    if (!options.junit.empty())
        if (auto written = writeReport(options.junit, report.junit()); !written)
            return failure("cannot write the JUnit report to " + options.junit + ": " +
                           written.error());
    if (!options.html.empty()) {
        const auto folder = std::filesystem::absolute(options.html).parent_path();
        if (auto written = writeReport(options.html, MatrixPage::html(report, folder)); !written)
            return failure("cannot write the page of the rows to " + options.html + ": " +
                           written.error());
    }
    for (const auto& why : *lost)
        failure(why);
    return lost->empty() || report.exitCode() != 0 ? report.exitCode() : 2;
}

} // namespace sim
