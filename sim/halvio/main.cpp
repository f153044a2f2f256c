#include "CommandTable.h"
#include "DeviceSettings.h"
#include "LineEditor.h"
#include "MatrixCommand.h"
#include "ScriptRunner.h"
#include "Serve.h"
#include "Show.h"
#include "SimulatedDevice.h"
#include "TemporaryRoot.h"
#include "TraceWriter.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: halvio [--root DIR] [--package FILE] [--request-timeout SECONDS] [--json]\n"
    "              [run [--quiet] [--device KEY=VALUE] [--trace FILE] [FILE ...] |\n"
    "              matrix FILE [--releases LIST] [--idioms LIST] [--orientations LIST] [-j N] |\n"
    "              serve [--port N] [--profile KEY=VALUE ...] | show [--port N] FILE |\n"
    "              help [COMMAND]]";

struct RunOptions {
    std::vector<std::string> files;
    int port = 8765;
    std::vector<std::string> profile;
    std::string root;
    std::string package = HALVIO_PACKAGE;
    double requestTimeout = 5;
    bool quiet = false;
    bool json = false;
    std::vector<std::string> deviceSettings; // KEY=VALUE, made before the script's own
    std::string trace;                       // the file a trace of the run goes to
};

std::filesystem::path executableFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// The commands of one script, or of standard input when the file is empty or "-". The
// expectations that held are added to `held`.
int runCommands(sim::SimulatedDevice& device, const RunOptions& options, const std::string& file,
                int& held, sim::LineObserver* observer) {
    const bool fromInput = file.empty() || file == "-";
    if (fromInput && !options.json && ::isatty(STDIN_FILENO)) {
        sim::ScriptRunner runner(device, std::filesystem::current_path(), {.interactive = true});
        sim::LineEditor editor("halvio> ");
        return runner.run([&editor] { return editor.readLine(); }, "halvio");
    }
    if (fromInput) {
        sim::ScriptRunner runner(device, std::filesystem::current_path(),
                                 {.json = options.json, .observer = observer});
        return runner.run(std::cin, "stdin");
    }
    std::ifstream script(file);
    std::error_code error;
    if (!script || std::filesystem::is_directory(file, error)) {
        std::cerr << "halvio: cannot read the script " << file << "\n";
        return 2;
    }
    sim::ScriptRunner runner(device, std::filesystem::absolute(file).parent_path(),
                             {.echo = !options.quiet, .json = options.json, .observer = observer});
    int status = runner.run(script, file);
    held += runner.expectationsHeld();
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
int runMatrix(sim::MatrixCommand::Options matrix, const RunOptions& options) {
    if (!options.root.empty()) {
        std::cerr << "halvio: matrix runs each combination on a fresh root; --root does not apply\n"
                  << kUsage << "\n";
        return 2;
    }
    matrix.package = options.package;
    matrix.requestTimeout = options.requestTimeout;
    matrix.json = matrix.json || options.json;
    return sim::MatrixCommand::run(matrix);
}

// Each script on a device of its own, in order, up to the first that fails; after more than
// one, how many expectations held in them.
int run(const RunOptions& options) {
    if (options.files.size() > 1 && !options.trace.empty()) {
        std::cerr << "halvio: --trace takes one script, a trace being one device's run\n"
                  << kUsage << "\n";
        return 2;
    }
    if (options.files.size() > 1 && !options.root.empty()) {
        std::cerr << "halvio: --root takes one script, each script being a device of its own\n"
                  << kUsage << "\n";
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

int help(const std::string& options, const std::string& name) {
    if (name.empty()) {
        std::cout << options << "\n" << sim::commandsHelp();
        return 0;
    }
    const sim::Command* command = sim::findCommand(name);
    if (!command) {
        std::cerr << "halvio: no command '" << name << "'; halvio help lists the commands\n";
        return 2;
    }
    std::cout << sim::commandHelp(*command);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"halvio: drives a simulated device on which HalvioPro2 runs.\nWithout a "
                 "subcommand it reads commands from standard input:\ninteractively on a terminal, "
                 "else as a script.",
                 "halvio"};
    RunOptions options;
    std::string helpTopic;
    app.set_version_flag("--version", "halvio " HALVIO_VERSION);
    app.add_option("--root", options.root, "the device root; created if missing, kept afterwards");
    app.add_option("--package", options.package, "the Debian package the first boot installs")
        ->capture_default_str();
    app.add_option("--request-timeout", options.requestTimeout,
                   "seconds a process may take to answer before it is killed as hung")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_flag("--json", options.json, "every answer one JSON object a line on standard output");
    auto* runCommand = app.add_subcommand("run", "run scripts of halvio commands");
    runCommand->add_option("FILE", options.files, "scripts, each on a new device; - reads stdin");
    runCommand->add_flag("--quiet", options.quiet, "print answers only, not each command");
    runCommand->add_option("--root", options.root, "as above");
    runCommand->add_flag("--json", options.json, "as above");
    runCommand
        ->add_option("--device", options.deviceSettings,
                     "KEY=VALUE: a device setting made before the script's own, which win")
        ->allow_extra_args(false);
    runCommand->add_option("--trace", options.trace,
                           "FILE: every line, its answer and the state after it, for halvio show");
    sim::MatrixCommand::Options matrixOptions;
    auto* matrixCommand = sim::MatrixCommand::add(app, matrixOptions);
    auto* serveCommand = app.add_subcommand("serve", "the device live behind a page on 127.0.0.1");
    serveCommand->add_option("--port", options.port, "the port; 0 takes any free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    serveCommand->add_option("--profile,--device", options.profile,
                             "KEY=VALUE settings of the device line for the first boot");
    serveCommand->add_option("--root", options.root, "as above");
    sim::serve::ShowOptions showOptions;
    auto* showCommand =
        app.add_subcommand("show", "a trace of a run played on the page, on 127.0.0.1");
    showCommand->add_option("FILE", showOptions.trace, "the trace halvio run --trace wrote")
        ->required();
    showCommand->add_option("--port", showOptions.port, "the port; 0 takes any free one")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    auto* helpCommand = app.add_subcommand("help", "every command, or one command's usage");
    helpCommand->add_option("COMMAND", helpTopic, "the command");
    app.require_subcommand(0, 1);
    // Once a subcommand is parsed the library's help is that subcommand's alone.
    const std::string optionsHelp = app.help() + "\n" + runCommand->help() + "\n" +
                                    matrixCommand->help() + "\n" + serveCommand->help() + "\n" +
                                    showCommand->help();
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& call) {
        return app.exit(call);
    } catch (const CLI::CallForVersion& call) {
        return app.exit(call);
    } catch (const CLI::ParseError& error) {
        std::cerr << "halvio: " << error.what() << "\n" << kUsage << "\n";
        return 2;
    }
    if (helpCommand->parsed())
        return help(optionsHelp, helpTopic);
    if (matrixCommand->parsed())
        return runMatrix(matrixOptions, options);
    if (serveCommand->parsed())
        return serve(options);
    if (showCommand->parsed())
        return sim::serve::show(showOptions);
    return run(options);
}
