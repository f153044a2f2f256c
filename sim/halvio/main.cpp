#include <device/SimulatedDevice.h>
#include <device/TemporaryRoot.h>
#include <explore/ExploreCommand.h>
#include <halvio/GlobalOptions.h>
#include <halvio/LineCompletion.h>
#include <halvio/LineEditor.h>
#include <halvio/ManPage.h>
#include <halvio/ShellCompletion.h>
#include <halvio/StandardOutput.h>
#include <halvio/Subcommand.h>
#include <halvio/Watch.h>
#include <matrix/MatrixCommand.h>
#include <matrix/MatrixMerge.h>
#include <profile/DeviceSettings.h>
#include <runner/CommandLine.h>
#include <runner/CommandTable.h>
#include <runner/OutputFile.h>
#include <runner/ScriptRunner.h>
#include <runner/ScriptSet.h>
#include <script/NumberWord.h>
#include <script/Suggest.h>
#include <serve/Serve.h>
#include <serve/Show.h>
#include <support/Executable.h>
#include <support/SignalCleanup.h>
#include <support/TerminalColour.h>
#include <trace/TraceWriter.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// run's own options, and halvio's own as the command line gave them.
struct RunOptions {
    std::vector<std::string> files;
    bool quiet = false;
    std::vector<std::string> deviceSettings; // KEY=VALUE, made before the script's own
    std::string trace;                       // the file a trace of the run goes to
    bool exitFirst = false;                  // stop at the first script that does not pass
    std::string grep;                        // run only the scripts whose names match
    sim::GlobalOptions globals;              // handed over once the command line is read
};

// What the scripts of one run came to so far: the expectations that held, and where the last
// script stopped, if it did.
struct Tally {
    int held = 0;
    std::optional<sim::ScriptRunner::Stop> stop;
};

// ok in green and failures in red at a terminal, unless JSON is asked for.
bool colourWanted(const RunOptions& options) {
    return !options.globals.json && sim::TerminalColour::wanted();
}

// The commands of one script, or of standard input when its name is empty or "-". `named` puts
// the script's name in every JSON line, for a run of many scripts.
int runCommands(sim::SimulatedDevice& device, const RunOptions& options, const std::string& file,
                bool named, Tally& tally, sim::LineObserver* observer) {
    const bool fromInput = file.empty() || file == "-";
    if (fromInput && !options.globals.json && ::isatty(STDIN_FILENO)) {
        sim::ScriptRunner runner(device, std::filesystem::current_path(),
                                 {.interactive = true,
                                  .colour = colourWanted(options),
                                  .observer = observer,
                                  .script = {}});
        sim::LineCompletion completion(device);
        sim::LineEditor editor("halvio> ", sim::LineEditor::defaultHistoryFile(),
                               [&completion](const auto& before, const auto& typed) {
                                   return completion.candidates(before, typed);
                               });
        return runner.run([&editor] { return editor.readLine(); }, "halvio");
    }
    // Named with "-", standard input is echoed as a named script is.
    const bool echo = !options.quiet && !options.globals.json && file == "-";
    const std::string name = named ? file : "";
    if (fromInput) {
        sim::ScriptRunner runner(device, std::filesystem::current_path(),
                                 {.echo = echo,
                                  .json = options.globals.json,
                                  .colour = colourWanted(options),
                                  .observer = observer,
                                  .script = name});
        const int status = runner.run(std::cin, "stdin");
        tally.held += runner.expectationsHeld();
        tally.stop = runner.stop();
        return status;
    }
    std::ifstream script(file);
    std::error_code error;
    if (!script || std::filesystem::is_directory(file, error)) {
        std::cerr << "halvio: cannot read the script " << file << "\n";
        tally.stop = {0, file + ": cannot read the script", "script"};
        return 2;
    }
    sim::ScriptRunner runner(device, std::filesystem::absolute(file).parent_path(),
                             {.echo = !options.quiet,
                              .json = options.globals.json,
                              .colour = colourWanted(options),
                              .observer = observer,
                              .script = name});
    int status = runner.run(script, file);
    tally.held += runner.expectationsHeld();
    tally.stop = runner.stop();
    return status;
}

// The trace's file, made before any device is, and never over what the run reads: written over
// its own script, it would empty the script before a line of it was read.
platform::ErrorOr<std::unique_ptr<sim::OutputFile>> openTrace(const RunOptions& options,
                                                              const std::string& script) {
    const std::pair<std::string, const char*> inputs[] = {{script, "the script"},
                                                          {options.globals.package, "the package"}};
    for (const auto& [input, what] : inputs) {
        std::error_code error;
        if (!input.empty() && input != "-" &&
            std::filesystem::equivalent(options.trace, input, error))
            return platform::Error{"the trace " + options.trace + " is " + what + " " + input +
                                   ", which the run reads; nothing was written"};
    }
    // The person named it: a link there is followed as they asked (--trace /dev/stdout).
    auto file = sim::OutputFile::create(options.trace);
    if (!file)
        return platform::Error{"cannot write the trace " + options.trace + ": " + file.error()};
    return file;
}

// The run with every line and the state after it written to the trace file. A trace that cannot
// be kept whole fails the run, saying why.
int runTraced(sim::SimulatedDevice& device, const RunOptions& options, const std::string& file,
              Tally& tally, sim::OutputFile& output) {
    sim::TraceWriter trace(output.stream(), device, file.empty() ? "-" : file);
    const auto lost = [&options](const std::string& why) {
        std::cerr << "halvio: cannot keep the trace " << options.trace << ": " << why << "\n";
    };
    if (!output.whole()) {
        lost(output.close().error());
        return 2;
    }
    // A run stopped by a signal ends its trace with the line it was carrying out.
    const auto stopped =
        sim::SignalCleanup::sayLast([&trace](int signal) { trace.stopped(signal); });
    device.on_console = [&trace](const std::string& process, const std::string& line) {
        trace.console(process + ": " + line);
    };
    const int status = runCommands(device, options, file, false, tally, &trace);
    trace.finish(status);
    device.on_console = nullptr;
    if (auto closed = output.close(); !closed) {
        lost(closed.error());
        return status ? status : 2;
    }
    return status;
}

// The settings a run starts from; the script's own device lines come after them, and so win.
platform::ErrorOr<void> setDeviceSettings(platform::DeviceProfile& profile,
                                          const std::vector<std::string>& settings) {
    for (const auto& setting : settings) {
        // The split is at the first equals sign, so a value may hold more of them: A=b=c gives the
        // key A and the value b=c.
        auto equals = setting.find('=');
        if (equals == std::string::npos)
            return platform::Error{"takes KEY=VALUE, not '" + setting + "'"};
        if (auto set = sim::setDeviceSetting(profile, setting.substr(0, equals),
                                             setting.substr(equals + 1));
            !set)
            return set;
    }
    return {};
}

// One device, made for the script and gone after it unless its root was given.
int runOnDevice(const RunOptions& options, const std::string& file, bool named, Tally& tally) {
    std::unique_ptr<sim::OutputFile> trace;
    if (!options.trace.empty()) {
        auto opened = openTrace(options, file);
        if (!opened) {
            std::cerr << "halvio: " << opened.error() << "\n";
            tally.stop = {0, "halvio: " + opened.error(), "script"};
            return 2;
        }
        trace = std::move(*opened);
    }
    std::unique_ptr<sim::TemporaryRoot> temporary;
    std::filesystem::path root = options.globals.root;
    if (root.empty()) {
        temporary = std::make_unique<sim::TemporaryRoot>();
        if (temporary->path().empty()) {
            std::cerr << "halvio: cannot make a temporary device root\n";
            tally.stop = {0, "halvio: cannot make a temporary device root", "device"};
            return 2;
        }
        root = temporary->path();
    }
    auto made = sim::SimulatedDevice::make(std::filesystem::absolute(root), options.globals.package,
                                           options.globals.host);
    if (!made) {
        std::cerr << "halvio: " << made.error() << "\n";
        tally.stop = {0, (file.empty() ? "stdin" : file) + ": " + made.error(), "device"};
        return 2;
    }
    auto& device = **made;
    device.setRequestTimeout(std::chrono::duration_cast<sim::SimulatedDevice::Clock::duration>(
        std::chrono::duration<double>(options.globals.requestTimeout)));
    device.setDebuggedProcess(options.globals.debugHost);
    if (auto set = setDeviceSettings(device.profile(), options.deviceSettings); !set) {
        std::cerr << "halvio: --device " << set.error() << "\n";
        tally.stop = {0, "halvio: --device " + set.error(), "script"};
        return 2;
    }
    if (!trace)
        return runCommands(device, options, file, named, tally, nullptr);
    return runTraced(device, options, file, tally, *trace);
}

// A script's stop as the summary of a run counts it: failed (an expectation, or another answer
// that is a failure), crashed, hung, or bad (the script itself, or a device that could not be
// made).
std::string stopCategory(const sim::ScriptRunner::Stop& stop) {
    if (stop.kind == "failed" || stop.kind == "crashed" || stop.kind == "hung")
        return stop.kind;
    return "bad";
}

// After a run of many scripts: each one that did not pass with where it stopped, then how many
// passed, failed, crashed, hung, were bad or were not run, the time and the expectations held.
void printSummary(std::ostream& out, const std::vector<sim::ScriptRunner::Stop>& stops,
                  std::size_t scripts, std::size_t ran, double seconds, int held, bool colour) {
    out << "\n";
    std::map<std::string, std::size_t> counts;
    for (const auto& stop : stops) {
        const auto category = stopCategory(stop);
        ++counts[category];
        out << (colour ? sim::TerminalColour::kRed : "") << category
            << (colour ? sim::TerminalColour::kPlain : "") << std::string(9 - category.size(), ' ')
            << stop.message << "\n";
    }
    out << scripts << " scripts: " << ran - stops.size() << " passed";
    for (const char* category : {"failed", "crashed", "hung", "bad"})
        if (counts[category])
            out << ", " << counts[category] << " " << category;
    if (ran < scripts)
        out << ", " << scripts - ran << " not run";
    out << " (" << sim::numberText(seconds, sim::NumberForm::decimals(1)) << " s); " << held
        << (held == 1 ? " expectation" : " expectations") << " held\n";
    if (ran < scripts)
        out << "stopped at the first script that did not pass (-x)\n";
}

// Each script on a device of its own, in order; every one is run unless -x stops the run at
// the first that does not pass. The exit code is the worst of the scripts' own.
int runScripts(const RunOptions& options, const sim::ScriptSet::Scripts& scripts) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<sim::ScriptRunner::Stop> stops;
    int worst = 0, held = 0;
    std::size_t ran = 0;
    for (const auto& script : scripts) {
        if (!options.quiet && !options.globals.json)
            std::cout << (ran ? "\n" : "") << "== " << script.name << "\n" << std::flush;
        Tally tally;
        const int status = runOnDevice(options, script.name, true, tally);
        ++ran;
        held += tally.held;
        if (status != 0) {
            stops.push_back(tally.stop.value_or(sim::ScriptRunner::Stop{
                0, script.name + ": ended with " + std::to_string(status), "script"}));
            worst = std::max(worst, status);
            if (options.exitFirst)
                break;
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    printSummary(options.globals.json ? std::cerr : std::cout, stops, scripts.size(), ran, seconds,
                 held, colourWanted(options));
    return worst;
}

// The scripts named (files, folders, patterns), picked by --grep, each on a device of its own;
// none named, the prompt or standard input.
int run(RunOptions options, const sim::GlobalOptions& globals, const std::string& usage) {
    options.globals = globals;
    Tally tally;
    if (options.files.empty())
        return runOnDevice(options, "", false, tally);
    auto scripts = sim::ScriptSet::expand(options.files);
    if (scripts && !options.grep.empty()) {
        const auto given = scripts->size();
        scripts = sim::ScriptSet::grep(*scripts, options.grep);
        if (scripts && scripts->empty()) {
            std::cerr << "halvio: --grep '" << options.grep << "' picks none of the " << given
                      << (given == 1 ? " script" : " scripts") << "\n";
            return 2;
        }
    }
    if (!scripts) {
        std::cerr << "halvio: " << scripts.error() << "\n" << usage << "\n";
        return 2;
    }
    if (scripts->size() > 1 && !options.globals.root.empty()) {
        std::cerr << "halvio: --root takes one script, each script being a device of its own\n"
                  << usage << "\n";
        return 2;
    }
    if (scripts->size() > 1 && !options.trace.empty()) {
        std::cerr << "halvio: --trace takes one script, a trace being one device's run\n"
                  << usage << "\n";
        return 2;
    }
    if (scripts->size() == 1)
        return runOnDevice(options, scripts->front().name, false, tally);
    return runScripts(options, *scripts);
}

std::string usageOf(const CLI::App& subcommand) {
    return sim::CommandLine::usageOf(subcommand, "usage: halvio ");
}

// Only a device of this halvio's own, of run, the prompt or serve, has processes that halvio can
// hold for a debugger.
int debuggedElsewhere(const CLI::App& subcommand) {
    std::cerr << "halvio: --debug-host holds a process of this halvio's device for a debugger; "
              << subcommand.get_name() << " has no such device (run, serve and the prompt do)\n"
              << sim::CommandLine::usageOf(subcommand, "usage: halvio ") << "\n";
    return 2;
}

// What halvio makes of itself (the manual, a completion script), on standard output or into the
// file named.
int writeOutput(const std::string& text, const std::string& output, const std::string& what) {
    if (output.empty()) {
        std::cout << text;
        return 0;
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        std::cerr << "halvio: cannot write " << what << " to " << output << ": "
                  << std::strerror(errno) << "\n";
        return 2;
    }
    return 0;
}

// `halvio help NAME` answers for a subcommand of the command line as for a script's command;
// a name that is neither is refused with the nearest names of both.
int help(const CLI::App& app, const std::string& name) {
    if (name.empty()) {
        std::cout << sim::CommandLine::overview(app);
        return 0;
    }
    std::vector<std::string> names = sim::commandNames();
    for (const auto* subcommand : sim::CommandLine::subcommands(app)) {
        if (subcommand->get_name() == name) {
            std::cout << sim::CommandLine::help(*subcommand);
            if (const sim::Command* command = sim::findCommand(name))
                std::cout << "\nThe script's command " << name << ":\n"
                          << sim::commandHelp(*command);
            return 0;
        }
        names.push_back(subcommand->get_name());
    }
    const sim::Command* command = sim::findCommand(name);
    if (!command) {
        auto near = sim::didYouMean(name, names);
        std::cerr << "halvio: no command '" << name << "'; " << (near.empty() ? "" : near + " ")
                  << "halvio help lists the commands\n";
        return 2;
    }
    std::cout << sim::commandHelp(*command);
    return 0;
}

// The matrix takes halvio's own options too; each combination runs on a fresh root of its own.
int runMatrix(sim::MatrixCommand::Options matrix, const sim::GlobalOptions& globals) {
    matrix.package = globals.package;
    matrix.requestTimeout = globals.requestTimeout;
    matrix.json = matrix.json || globals.json;
    return sim::MatrixCommand::run(matrix);
}

int mergeReports(sim::MatrixMerge::Options merge, const sim::GlobalOptions& globals) {
    merge.json = merge.json || globals.json;
    return sim::MatrixMerge::run(merge);
}

// The scripts' halvio, the build's own, finds its own package unless one is named.
int watch(sim::Watch::Options options, const sim::GlobalOptions& globals) {
    options.package = globals.package;
    options.requestTimeout = globals.requestTimeout;
    return sim::Watch::run(options);
}

// The explorer takes halvio's own options too; each session runs on a fresh root of its own.
int explore(sim::explore::ExploreCommand::Options options, const sim::GlobalOptions& globals) {
    options.package = std::filesystem::absolute(globals.package).string();
    options.requestTimeout = globals.requestTimeout;
    options.hostExecutable = globals.host;
    return sim::explore::ExploreCommand::run(options);
}

int serve(sim::serve::ServeOptions serving, const sim::GlobalOptions& globals) {
    serving.device.root = globals.root;
    serving.device.package = globals.package;
    serving.device.hostExecutable = globals.host;
    serving.device.requestTimeout = std::chrono::duration<double>(globals.requestTimeout);
    serving.device.debugHost = globals.debugHost;
    return sim::serve::serve(serving);
}

CLI::App* addRun(CLI::App& app, RunOptions& options, sim::GlobalOptions& globals) {
    auto* command = app.add_subcommand("run", "run scripts, each on a device of its own");
    command->add_option("FILE", options.files,
                        "the scripts: files, folders of them and patterns, every one run in "
                        "order; - reads standard input");
    command->add_flag("-x,--exitfirst", options.exitFirst,
                      "stop at the first script that does not pass");
    command
        ->add_option("--grep", options.grep,
                     "run only the scripts whose paths hold a match of PATTERN")
        ->type_name("PATTERN");
    command->add_flag("--quiet", options.quiet,
                      "print the answers only, not each command before its answer");
    command
        ->add_option("--root", globals.root,
                     "the device root of the one script: created if missing, kept afterwards")
        ->type_name("DIR");
    command->add_flag("--json", globals.json,
                      "every answer one JSON object a line, each naming its script");
    command
        ->add_option("--device", options.deviceSettings,
                     "a device setting made before the script's own device lines, which win "
                     "over it")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    command
        ->add_option("--trace", options.trace,
                     "keep every line of the one script, its answer and the state after it in "
                     "FILE, for halvio show")
        ->type_name("FILE");
    sim::CommandLine::addExamples(
        *command,
        {{"halvio run demo/demo.halvio", "a script, each command echoed before its answer"},
         {"halvio run --quiet tests/scripts",
          "every script of the folder on a device of its own, the answers only, then one "
          "summary"},
         {"halvio run -x --grep pane tests/scripts",
          "the folder's scripts with pane in their paths, up to the first that does not pass"},
         {"halvio run --device ios=8.2 --device idiom=pad s.halvio",
          "the script on an iPad with iOS 8.2, unless its own device line says otherwise"},
         {"halvio run --trace s.halviotrace s.halvio",
          "the run kept, for halvio show s.halviotrace"},
         {"halvio --json run s.halvio", "every answer as JSON, for a program to read"}});
    return command;
}

CLI::App* addServe(CLI::App& app, sim::serve::ServeOptions& options, sim::GlobalOptions& globals) {
    auto* command = app.add_subcommand("serve", "the device live behind a page on 127.0.0.1");
    command->add_option("--port", options.port, "the port on 127.0.0.1; 0 takes any free one")
        ->type_name("N")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    command
        ->add_option("--profile,--device", options.device.profile,
                     "a setting of the device line the first boot makes, as device takes it")
        ->type_name("KEY=VALUE");
    command
        ->add_option("--root", globals.root,
                     "the device root: created if missing and kept, so that the next serve "
                     "finds the device as it was left")
        ->type_name("DIR");
    sim::CommandLine::addExamples(
        *command, {{"halvio serve", "the device at http://127.0.0.1:8765/ until Ctrl-C"},
                   {"halvio serve --port 0 --profile ios=8.2 --profile idiom=pad",
                    "an iPad with iOS 8.2, on any free port (halvio prints the address)"},
                   {"./run sim", "the same, halvio built first"}});
    return command;
}

CLI::App* addShow(CLI::App& app, sim::serve::ShowOptions& options) {
    auto* command = app.add_subcommand(
        "show", "a trace, or a matrix's results folder, on the page on 127.0.0.1");
    command
        ->add_option("PATH", options.path,
                     "a trace (run --trace) or a results folder (matrix --output)")
        ->required();
    command->add_option("--port", options.port, "the port on 127.0.0.1; 0 takes any free one")
        ->type_name("N")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    sim::CommandLine::addExamples(
        *command,
        {{"halvio show s.halviotrace", "the run on the page, opened at its failure or its end"},
         {"halvio show halvio-results",
          "a matrix's report, each row's trace opened on the page at its failure"},
         {"halvio show --port 0 halvio-results/traces/s.halvio/8.2-pad.halviotrace",
          "one row's trace, on any free port"}});
    return command;
}

CLI::App* addCompletion(CLI::App& app, std::string& shell, std::string& output) {
    auto* command =
        app.add_subcommand("completion", "a completion script for the shell, on standard output");
    command->add_option("SHELL", shell, sim::ShellCompletion::kShells)
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    command->add_option("--output", output, "write the script to FILE, not standard output")
        ->type_name("FILE");
    sim::CommandLine::addExamples(
        *command,
        {{"halvio completion bash > ~/.local/share/bash-completion/completions/halvio",
          "bash's completion where bash-completion finds it (./run install does this)"},
         {"halvio completion zsh --output ~/.zfunc/_halvio", "zsh's, into a folder of $fpath"}});
    return command;
}

CLI::App* addMan(CLI::App& app, std::string& output) {
    auto* command = app.add_subcommand("man", "the manual page halvio(1), in roff");
    command->add_option("--output", output, "write the page to FILE, not standard output")
        ->type_name("FILE");
    sim::CommandLine::addExamples(
        *command, {{"man halvio", "the page, once ./run install has put it in place"},
                   {"halvio man | man -l -", "the page of this halvio, installed or not"}});
    return command;
}

CLI::App* addHelp(CLI::App& app, std::string& topic) {
    auto* command = app.add_subcommand("help", "the subcommands and commands, or one of them");
    command->add_option(
        "COMMAND", topic,
        "a subcommand (run, matrix, ...) or a script's command (wait, expect, ...)");
    sim::CommandLine::addExamples(
        *command, {{"halvio help run", "run's usage, options and examples"},
                   {"halvio help expect", "the forms of the script's command expect"}});
    return command;
}

// A usage error: what is wrong, with the nearest names, and the usage of the subcommand given,
// or halvio's own.
int usageError(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    auto unknown = sim::CommandLine::unknownOption(app, argc, argv);
    if (unknown.empty())
        unknown = sim::CommandLine::unknownSubcommand(app, argc, argv);
    std::cerr << "halvio: " << (unknown.empty() ? error.what() : unknown) << "\n";
    if (const auto* subcommand = sim::CommandLine::subcommandIn(app, argc, argv))
        std::cerr << usageOf(*subcommand) << "\nhalvio help " << subcommand->get_name()
                  << " says what each option means\n";
    else
        std::cerr << sim::CommandLine::usage(app) << "\nhalvio help lists the subcommands\n";
    return 2;
}

// What the command line gives each subcommand: its options land here as it is read.
struct Given {
    sim::GlobalOptions globals;
    RunOptions run;
    sim::MatrixCommand::Options matrix;
    sim::MatrixMerge::Options merge;
    sim::serve::ServeOptions serve;
    sim::serve::ShowOptions show;
    sim::Watch::Options watch;
    sim::explore::ExploreCommand::Options explore;
    std::string shell, completionOutput, manOutput, helpTopic;
};

// halvio's subcommands, in the order help lists them; the first, run, is also what halvio does
// without one.
std::vector<sim::Subcommand> subcommands(const CLI::App& app, Given& given) {
    using Package = sim::Subcommand::Package;
    return {
        {.add = [&given](CLI::App& parent) { return addRun(parent, given.run, given.globals); },
         .debugsHost = true,
         .handler =
             [&given](const auto& globals, const auto& command) {
                 return run(given.run, globals, usageOf(command));
             }},
        {.add =
             [&given](CLI::App& parent) { return sim::MatrixCommand::add(parent, given.matrix); },
         .freshRootEach = "combination",
         .handler = [&given](const auto& globals,
                             const auto&) { return runMatrix(given.matrix, globals); }},
        {.add = [&given](CLI::App& parent) { return sim::MatrixMerge::add(parent, given.merge); },
         .handler = [&given](const auto& globals,
                             const auto&) { return mergeReports(given.merge, globals); }},
        {.add = [&given](CLI::App& parent) { return addServe(parent, given.serve, given.globals); },
         .debugsHost = true,
         .handler = [&given](const auto& globals,
                             const auto&) { return serve(given.serve, globals); }},
        {.add = [&given](CLI::App& parent) { return addShow(parent, given.show); },
         .handler = [&given](const auto&, const auto&) { return sim::serve::show(given.show); }},
        {.add = [&given](CLI::App& parent) { return sim::Watch::add(parent, given.watch); },
         .package = Package::Given,
         .handler = [&given](const auto& globals,
                             const auto&) { return watch(given.watch, globals); }},
        {.add =
             [&given](CLI::App& parent) {
                 return sim::explore::ExploreCommand::add(parent, given.explore);
             },
         .freshRootEach = "session",
         .handler = [&given](const auto& globals,
                             const auto&) { return explore(given.explore, globals); }},
        {.add =
             [&given](CLI::App& parent) {
                 return addCompletion(parent, given.shell, given.completionOutput);
             },
         .handler =
             [&app, &given](const auto&, const auto&) {
                 return writeOutput(sim::ShellCompletion::script(app, given.shell),
                                    given.completionOutput, "the completion script");
             }},
        {.add = [&given](CLI::App& parent) { return addMan(parent, given.manOutput); },
         .handler =
             [&app, &given](const auto&, const auto&) {
                 return writeOutput(sim::ManPage::page(app, HALVIO_VERSION), given.manOutput,
                                    "the manual page");
             }},
        {.add = [&given](CLI::App& parent) { return addHelp(parent, given.helpTopic); },
         .handler = [&app, &given](const auto&,
                                   const auto&) { return help(app, given.helpTopic); }},
    };
}

// A subcommand carried out with halvio's own options as its row needs them: --debug-host and
// --root refused where they do not apply, the package found, the hosts' executable found.
int carryOut(const sim::Subcommand& row, const CLI::App& command, sim::GlobalOptions globals) {
    if (!globals.debugHost.empty() && !row.debugsHost)
        return debuggedElsewhere(command);
    if (!globals.root.empty() && !row.freshRootEach.empty()) {
        std::cerr << "halvio: " << command.get_name() << " runs each " << row.freshRootEach
                  << " on a fresh root; --root does not apply\n"
                  << usageOf(command) << "\n";
        return 2;
    }
    if (globals.package.empty() && row.package == sim::Subcommand::Package::Found)
        globals.package = sim::defaultPackage().string();
    globals.host = sim::hostExecutable();
    return row.handler(globals, command);
}

// The command line read and carried out; the exit code.
int halvio(int argc, char** argv) {
    CLI::App app{"halvio drives a simulated device on which HalvioPro2 runs. Without a subcommand "
                 "it reads commands from standard input: interactively at a terminal, else as a "
                 "script.",
                 "halvio"};
    Given given;
    given.globals.add(app);
    const auto rows = subcommands(app, given);
    std::vector<CLI::App*> commands;
    for (const auto& row : rows)
        commands.push_back(row.add(app));
    app.require_subcommand(0, 1);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        const auto* subcommand = sim::CommandLine::subcommandIn(app, argc, argv);
        return help(app, subcommand ? subcommand->get_name() : "");
    } catch (const CLI::CallForVersion& call) {
        return app.exit(call);
    } catch (const CLI::ParseError& error) {
        return usageError(app, error, argc, argv);
    }
    for (std::size_t row = 0; row < rows.size(); ++row)
        if (commands[row]->parsed())
            return carryOut(rows[row], *commands[row], given.globals);
    return carryOut(rows.front(), *commands.front(), given.globals);
}

} // namespace

int main(int argc, char** argv) {
    // In place before any temporary folder is made, so that a signal finds it to remove.
    sim::SignalCleanup::watch();
    // A file grown past the size limit the process was given fails its write, which halvio
    // names, instead of ending halvio with the signal.
    std::signal(SIGXFSZ, SIG_IGN);
    sim::StandardOutput output;
    return output.close(halvio(argc, argv));
}
