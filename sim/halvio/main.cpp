#include "CommandLine.h"
#include "CommandTable.h"
#include "DeviceSettings.h"
#include "Executable.h"
#include "ExploreCommand.h"
#include "LineCompletion.h"
#include "LineEditor.h"
#include "ManPage.h"
#include "MatrixCommand.h"
#include "ScriptRunner.h"
#include "Serve.h"
#include "ShellCompletion.h"
#include "Show.h"
#include "SimulatedDevice.h"
#include "StandardOutput.h"
#include "Suggest.h"
#include "TemporaryRoot.h"
#include "TraceWriter.h"
#include "Watch.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

struct RunOptions {
    std::vector<std::string> files;
    int port = 8765;
    std::vector<std::string> profile;
    std::string root;
    std::string package; // empty: the package built beside halvio
    double requestTimeout = 5;
    bool quiet = false;
    bool json = false;
    std::vector<std::string> deviceSettings; // KEY=VALUE, made before the script's own
    std::string trace;                       // the file a trace of the run goes to
};

std::filesystem::path executableFolder() {
    return sim::executable().parent_path();
}

// ok in green and failures in red, where both streams are a terminal, JSON is not asked for, and
// NO_COLOR (set to anything) does not ask for none.
bool colourWanted(const RunOptions& options) {
    const char* noColour = std::getenv("NO_COLOR");
    return !options.json && ::isatty(STDOUT_FILENO) && ::isatty(STDERR_FILENO) &&
           !(noColour && *noColour);
}

// The commands of one script, or of standard input when the file is empty or "-". The
// expectations that held are added to `held`.
int runCommands(sim::SimulatedDevice& device, const RunOptions& options, const std::string& file,
                int& held, sim::LineObserver* observer) {
    const bool fromInput = file.empty() || file == "-";
    if (fromInput && !options.json && ::isatty(STDIN_FILENO)) {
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
    const bool echo = !options.quiet && !options.json && file == "-";
    const std::string named = options.files.size() > 1 ? file : "";
    if (fromInput) {
        sim::ScriptRunner runner(device, std::filesystem::current_path(),
                                 {.echo = echo,
                                  .json = options.json,
                                  .colour = colourWanted(options),
                                  .observer = observer,
                                  .script = named});
        return runner.run(std::cin, "stdin");
    }
    std::ifstream script(file);
    std::error_code error;
    if (!script || std::filesystem::is_directory(file, error)) {
        std::cerr << "halvio: cannot read the script " << file << "\n";
        return 2;
    }
    sim::ScriptRunner runner(device, std::filesystem::absolute(file).parent_path(),
                             {.echo = !options.quiet,
                              .json = options.json,
                              .colour = colourWanted(options),
                              .observer = observer,
                              .script = named});
    int status = runner.run(script, file);
    held += runner.expectationsHeld();
    return status;
}

// The run with every line and the state after it written to the trace file.
int runTraced(sim::SimulatedDevice& device, const RunOptions& options, const std::string& file,
              int& held) {
    std::ofstream out(options.trace, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "halvio: cannot write the trace " << options.trace << "\n";
        return 2;
    }
    sim::TraceWriter trace(out, device, file.empty() ? "-" : file);
    device.on_console = [&trace](const std::string& process, const std::string& line) {
        trace.console(process + ": " + line);
    };
    const int status = runCommands(device, options, file, held, &trace);
    trace.finish(status);
    device.on_console = nullptr;
    if (!out) {
        std::cerr << "halvio: cannot write the trace " << options.trace << "\n";
        return 2;
    }
    return status;
}

// The settings a run starts from; the script's own device lines come after them, and so win.
platform::ErrorOr<void> setDeviceSettings(platform::DeviceProfile& profile,
                                          const std::vector<std::string>& settings) {
    for (const auto& setting : settings) {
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
int runOnDevice(const RunOptions& options, const std::string& file, int& held) try {
    std::unique_ptr<sim::TemporaryRoot> temporary;
    std::filesystem::path root = options.root;
    if (root.empty()) {
        temporary = std::make_unique<sim::TemporaryRoot>();
        if (temporary->path().empty()) {
            std::cerr << "halvio: cannot make a temporary device root\n";
            return 2;
        }
        root = temporary->path();
    }
    sim::SimulatedDevice device(std::filesystem::absolute(root), options.package,
                                executableFolder() / "halvio-host");
    device.setRequestTimeout(std::chrono::duration_cast<sim::SimulatedDevice::Clock::duration>(
        std::chrono::duration<double>(options.requestTimeout)));
    if (auto set = setDeviceSettings(device.profile(), options.deviceSettings); !set) {
        std::cerr << "halvio: --device " << set.error() << "\n";
        return 2;
    }
    if (options.trace.empty())
        return runCommands(device, options, file, held, nullptr);
    return runTraced(device, options, file, held);
} catch (const sim::ScriptFailure& failure) {
    std::cerr << "halvio: " << failure.message() << "\n";
    return 2;
}

// The matrix takes halvio's own options too; each combination runs on a fresh root of its own.
int runMatrix(sim::MatrixCommand::Options matrix, const RunOptions& options,
              const std::string& usage) {
    if (!options.root.empty()) {
        std::cerr << "halvio: matrix runs each combination on a fresh root; --root does not apply\n"
                  << usage << "\n";
        return 2;
    }
    matrix.package = options.package;
    matrix.requestTimeout = options.requestTimeout;
    matrix.json = matrix.json || options.json;
    return sim::MatrixCommand::run(matrix);
}

// Each script on a device of its own, in order, up to the first that fails; after more than
// one, how many expectations held in them.
int run(const RunOptions& options, const std::string& usage) {
    if (options.files.size() > 1 && !options.root.empty()) {
        std::cerr << "halvio: --root takes one script, each script being a device of its own\n"
                  << usage << "\n";
        return 2;
    }
    if (options.files.size() > 1 && !options.trace.empty()) {
        std::cerr << "halvio: --trace takes one script, a trace being one device's run\n"
                  << usage << "\n";
        return 2;
    }
    int held = 0;
    const auto files = options.files.empty() ? std::vector<std::string>{""} : options.files;
    for (const auto& file : files)
        if (int status = runOnDevice(options, file, held))
            return status;
    if (files.size() > 1 && !options.json)
        std::cout << "\n"
                  << held << (held == 1 ? " expectation" : " expectations") << " held in "
                  << files.size() << " scripts\n";
    return 0;
}

// The explorer takes halvio's own options too; each session runs on a fresh root of its own.
int runExplore(sim::explore::ExploreCommand::Options explore, const RunOptions& options,
               const std::string& usage) {
    if (!options.root.empty()) {
        std::cerr << "halvio: explore runs each session on a fresh root; --root does not apply\n"
                  << usage << "\n";
        return 2;
    }
    explore.package = std::filesystem::absolute(options.package).string();
    explore.requestTimeout = options.requestTimeout;
    explore.hostExecutable = executableFolder() / "halvio-host";
    return sim::explore::ExploreCommand::run(explore);
}

int serve(const RunOptions& options) {
    sim::serve::ServeOptions serving;
    serving.device = {.root = options.root,
                      .package = options.package,
                      .hostExecutable = executableFolder() / "halvio-host",
                      .requestTimeout = std::chrono::duration<double>(options.requestTimeout),
                      .profile = options.profile};
    serving.port = options.port;
    return sim::serve::serve(serving);
}

int writeManPage(const CLI::App& app, const std::string& output) {
    const std::string page = sim::ManPage::page(app, HALVIO_VERSION);
    if (output.empty()) {
        std::cout << page;
        return 0;
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << page;
    file.close();
    if (!file) {
        std::cerr << "halvio: cannot write the manual page to " << output << ": "
                  << std::strerror(errno) << "\n";
        return 2;
    }
    return 0;
}

// `halvio help NAME` answers for a subcommand of the command line as for a script's command;
// a name that is neither is refused with the nearest names of both.
int help(const CLI::App& app, const std::string& optionsHelp, const std::string& name) {
    if (name.empty()) {
        std::cout << optionsHelp << "\n" << sim::commandsHelp();
        return 0;
    }
    std::vector<std::string> names = sim::commandNames();
    for (const auto* subcommand : sim::CommandLine::subcommands(app)) {
        if (subcommand->get_name() == name) {
            std::cout << sim::CommandLine::usageOf(*subcommand, "usage: halvio ") << "\n"
                      << subcommand->help();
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

// The command line read and carried out; the exit code.
int halvio(int argc, char** argv) {
    CLI::App app{"halvio: drives a simulated device on which HalvioPro2 runs.\nWithout a "
                 "subcommand it reads commands from standard input:\ninteractively on a terminal, "
                 "else as a script.",
                 "halvio"};
    RunOptions options;
    std::string helpTopic, usage, optionsHelp;
    app.set_version_flag("--version", "halvio " HALVIO_VERSION);
    app.add_option("--root", options.root, "the device root; created if missing, kept afterwards")
        ->type_name("DIR");
    app.add_option("--package", options.package,
                   "the Debian package the first boot installs (default: halvio's own)")
        ->type_name("FILE");
    sim::CommandLine::seconds(
        app.add_option("--request-timeout", options.requestTimeout,
                       "seconds a process may take to answer before it is killed as hung"))
        ->type_name("SECONDS")
        ->capture_default_str();
    app.add_flag("--json", options.json, "every answer one JSON object a line on standard output");
    auto* runCommand = app.add_subcommand("run", "run scripts of halvio commands");
    runCommand->add_option("FILE", options.files, "scripts, each on a new device; - reads stdin");
    runCommand->add_flag("--quiet", options.quiet, "print answers only, not each command");
    runCommand->add_option("--root", options.root, "as above")->type_name("DIR");
    runCommand->add_flag("--json", options.json, "as above");
    runCommand
        ->add_option("--device", options.deviceSettings,
                     "KEY=VALUE: a device setting made before the script's own, which win")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    runCommand
        ->add_option("--trace", options.trace,
                     "FILE: every line, its answer and the state after it, for halvio show")
        ->type_name("FILE");
    // Each subcommand is its options and what it does, a row of its own: the usage, help,
    // completion and the manual read them from the parser.
    std::vector<std::pair<CLI::App*, std::function<int()>>> actions;
    sim::MatrixCommand::Options matrixOptions;
    actions.emplace_back(sim::MatrixCommand::add(app, matrixOptions),
                         [&] { return runMatrix(matrixOptions, options, usage); });
    auto* serveCommand = app.add_subcommand("serve", "the device live behind a page on 127.0.0.1");
    serveCommand->add_option("--port", options.port, "the port; 0 takes any free one")
        ->type_name("N")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    serveCommand
        ->add_option("--profile,--device", options.profile,
                     "KEY=VALUE settings of the device line for the first boot")
        ->type_name("KEY=VALUE");
    serveCommand->add_option("--root", options.root, "as above")->type_name("DIR");
    actions.emplace_back(serveCommand, [&] { return serve(options); });
    sim::serve::ShowOptions showOptions;
    auto* showCommand =
        app.add_subcommand("show", "a trace of a run played on the page, on 127.0.0.1");
    showCommand->add_option("FILE", showOptions.trace, "the trace halvio run --trace wrote")
        ->required();
    showCommand->add_option("--port", showOptions.port, "the port; 0 takes any free one")
        ->type_name("N")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    actions.emplace_back(showCommand, [&] { return sim::serve::show(showOptions); });
    sim::Watch::Options watchOptions;
    actions.emplace_back(sim::Watch::add(app, watchOptions), [&] {
        watchOptions.package = options.package;
        watchOptions.requestTimeout = options.requestTimeout;
        return sim::Watch::run(watchOptions);
    });
    sim::explore::ExploreCommand::Options exploreOptions;
    auto* exploreCommand = sim::explore::ExploreCommand::add(app, exploreOptions);
    actions.emplace_back(exploreCommand,
                         [&] { return runExplore(exploreOptions, options, usage); });
    std::string shell;
    auto* completionCommand =
        app.add_subcommand("completion", "a completion script for the shell, on standard output");
    completionCommand->add_option("SHELL", shell, sim::ShellCompletion::kShells)
        ->required()
        ->check(CLI::IsMember({"bash", "zsh", "fish"}));
    actions.emplace_back(completionCommand, [&] {
        std::cout << sim::ShellCompletion::script(app, shell);
        return 0;
    });
    std::string manOutput;
    auto* manCommand = app.add_subcommand("man", "the manual page halvio(1), in roff");
    manCommand->add_option("--output", manOutput, "write it to FILE, not standard output")
        ->type_name("FILE");
    actions.emplace_back(manCommand, [&] { return writeManPage(app, manOutput); });
    auto* helpCommand = app.add_subcommand("help", "every command, or one command's usage");
    helpCommand->add_option("COMMAND", helpTopic, "the command, or a subcommand such as run");
    actions.emplace_back(helpCommand, [&] { return help(app, optionsHelp, helpTopic); });
    app.require_subcommand(0, 1);
    usage = sim::CommandLine::usage(app);
    // Once a subcommand is parsed the library's help is that subcommand's alone.
    optionsHelp = app.help();
    for (const auto* subcommand : sim::CommandLine::subcommands(app))
        if (subcommand != helpCommand)
            optionsHelp += "\n" + subcommand->help();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& call) {
        return app.exit(call);
    } catch (const CLI::CallForVersion& call) {
        return app.exit(call);
    } catch (const CLI::ParseError& error) {
        auto unknown = sim::CommandLine::unknownOption(app, argc, argv);
        if (unknown.empty())
            unknown = sim::CommandLine::unknownSubcommand(app, argc, argv);
        std::cerr << "halvio: " << (unknown.empty() ? error.what() : unknown) << "\n"
                  << usage << "\n";
        return 2;
    }
    if (options.package.empty())
        options.package = (executableFolder() / HALVIO_PACKAGE_BESIDE).lexically_normal().string();
    for (const auto& [subcommand, action] : actions)
        if (subcommand->parsed())
            return action();
    return run(options, usage);
}

} // namespace

int main(int argc, char** argv) {
    sim::StandardOutput output;
    return output.close(halvio(argc, argv));
}
