#include "CommandTable.h"
#include "ScriptRunner.h"
#include "SimulatedDevice.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

std::filesystem::path executableFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// A run without --root gets a fresh root that goes with it.
struct RootFolder {
    std::filesystem::path path;
    bool temporary = false;
    ~RootFolder() {
        std::error_code error;
        if (temporary)
            std::filesystem::remove_all(path, error);
    }
};

int runScript(const std::string& file, const std::string& root, const std::string& package,
              bool quiet) {
    RootFolder folder{root, root.empty()};
    if (folder.temporary) {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvio-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::cerr << "halvio: cannot make a temporary device root\n";
            return 2;
        }
        folder.path = pattern;
    }
    sim::SimulatedDevice device(std::filesystem::absolute(folder.path), package,
                                executableFolder() / "halvio-host");
    if (file.empty() || file == "-") {
        sim::ScriptRunner runner(device, std::filesystem::current_path(), {});
        return runner.run(std::cin, "stdin");
    }
    std::ifstream script(file);
    if (!script) {
        std::cerr << "halvio: cannot read the script " << file << "\n";
        return 2;
    }
    sim::ScriptRunner runner(device, std::filesystem::absolute(file).parent_path(),
                             {.echo = !quiet});
    return runner.run(script, file);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"halvio: drives a simulated device on which HalvioPro2 runs.\n"
                 "Without a command it reads commands from standard input."};
    std::string root, package = HALVIO_PACKAGE_DIR, file;
    bool quiet = false;
    app.add_option("--root", root, "the device root; created if missing and kept afterwards");
    app.add_option("--package", package, "the package tree installed into a new device")
        ->capture_default_str();
    auto* run = app.add_subcommand("run", "run a script of halvio commands");
    run->add_option("FILE", file, "the script; - or none reads standard input");
    run->add_flag("--quiet", quiet, "print answers only, not each command");
    run->add_option("--root", root, "the device root; created if missing and kept afterwards");
    auto* help = app.add_subcommand("help", "list the script commands");
    app.require_subcommand(0, 1);
    CLI11_PARSE(app, argc, argv);
    if (help->parsed()) {
        std::cout << sim::commandsHelp();
        return 0;
    }
    return runScript(file, root, package, quiet);
}
