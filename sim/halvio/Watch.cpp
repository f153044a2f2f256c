#include <halvio/Watch.h>

#include <halvio/FolderWatcher.h>
#include <halvio/TerminalKeys.h>
#include <runner/CommandLine.h>
#include <script/NumberWord.h>
#include <support/Executable.h>
#include <support/Spawner.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace sim {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The folders of the project whose changes call for a rebuild: the deliverables, their
// package's layout and the frameworks they are built against.
constexpr const char* kSourceFolders[] = {"tweak", "prefs", "switch", "layout", "platform"};

// Quiet this long after a change before a round starts, so that an editor's save of several
// files, or a checkout, is one round.
constexpr int kSettleMilliseconds = 150;
// How long a watched folder that went away may take to come back, as a branch switch makes it
// again, before the watch ends.
constexpr auto kComeBack = std::chrono::seconds(3);

// Ctrl-C is seen by the loop through this pipe; the handler only writes.
int interruptFd[2] = {-1, -1};

void onInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(interruptFd[1], &byte, 1);
}

std::string seconds(Clock::duration taken) {
    return numberText(std::chrono::duration<double>(taken).count(), NumberForm::decimals(1)) + " s";
}

std::string timeOfDay() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// A program's exit status and what it printed on both streams; nothing when Ctrl-C ended it.
struct Finished {
    int status = 0;
    std::string printed;
};

std::optional<Finished> runProgram(const std::vector<std::string>& arguments) {
    Finished finished;
    Spawner::Run how;
    how.stop = interruptFd[0];
    how.onOutput = [&](int, std::string_view bytes) { finished.printed.append(bytes); };
    const ChildDescriptors descriptors = {ChildDescriptors::kNull, ChildDescriptors::kPipe,
                                          ChildDescriptors::kOutput};
    auto ran = Spawner::run({arguments, true, descriptors}, how);
    if (!ran)
        return Finished{127, "cannot start " + arguments.front() + ": " + ran.error()};
    if (ran->execError != 0)
        return Finished{127,
                        "cannot start " + arguments.front() + ": " + std::strerror(ran->execError)};
    if (ran->stopped)
        return std::nullopt;
    finished.status = ran->status.shellCode();
    return finished;
}

// The build folder halvio lives in: the nearest folder above it that holds a CMakeCache.txt.
fs::path buildFolderOf(const fs::path& executable) {
    for (fs::path folder = executable.parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        std::error_code error;
        if (fs::exists(folder / "CMakeCache.txt", error))
            return folder;
        if (folder == folder.root_path())
            break;
    }
    return {};
}

// The project's source folder, as the build's cache records it.
fs::path sourceFolderOf(const fs::path& build) {
    std::ifstream cache(build / "CMakeCache.txt");
    const std::string prefix = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    for (std::string line; std::getline(cache, line);)
        if (line.starts_with(prefix))
            return line.substr(prefix.size());
    return {};
}

std::vector<fs::path> projectScripts(const fs::path& source) {
    std::vector<fs::path> scripts;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(source / "tests" / "scripts", error))
        if (entry.path().extension() == ".halvio")
            scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// A path as the watch prints it: relative to the project where it is in it.
std::string shown(const fs::path& path, const fs::path& project) {
    const fs::path relative = path.lexically_relative(project);
    if (!relative.empty() && *relative.begin() != "..")
        return relative.string();
    return path.string();
}

// The build a watch rebuilds: the one named, else the one halvio is in, else (an installed
// halvio) that of the project the current folder is in, its default build.
fs::path findBuild(const Watch::Options& options, const fs::path& halvio) {
    if (!options.buildFolder.empty())
        return fs::absolute(options.buildFolder);
    if (auto own = buildFolderOf(halvio); !own.empty())
        return own;
    std::error_code error;
    for (fs::path folder = fs::current_path(error); !folder.empty();
         folder = folder.parent_path()) {
        if (fs::exists(folder / "CMakeCache.txt", error))
            return folder;
        if (fs::exists(folder / "build" / "default" / "CMakeCache.txt", error))
            return folder / "build" / "default";
        if (folder == folder.root_path())
            break;
    }
    return {};
}

struct Script {
    fs::path path;     // absolute
    std::string shown; // as the watch prints it
    bool failed = false;
};

// The first failure a run printed: its first line that names the script, else its last line.
std::string firstFailure(const std::string& printed, const Script& script) {
    std::istringstream lines(printed);
    std::string last;
    const std::string named = script.path.string() + ":";
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(named))
            return script.shown + line.substr(script.path.string().size());
        if (!line.empty())
            last = line;
    }
    return last;
}

class Loop final {
  public:
    Loop(const Watch::Options& options, fs::path halvio, fs::path build, fs::path source,
         std::vector<Script> scripts, bool keys)
        : options_(options), halvio_(std::move(halvio)), build_(std::move(build)),
          source_(std::move(source)), scripts_(std::move(scripts)), keys_(keys) {}

    std::vector<std::size_t> all() const {
        std::vector<std::size_t> picked(scripts_.size());
        for (std::size_t i = 0; i < picked.size(); ++i)
            picked[i] = i;
        return picked;
    }

    std::vector<std::size_t> failed() const {
        std::vector<std::size_t> picked;
        for (std::size_t i = 0; i < scripts_.size(); ++i)
            if (scripts_[i].failed)
                picked.push_back(i);
        return picked;
    }

    // The scripts among the changed paths; none when anything else changed, which calls for a
    // build and every script.
    std::optional<std::vector<std::size_t>> changedScripts(const std::vector<fs::path>& paths) {
        std::vector<std::size_t> picked;
        for (const auto& path : paths) {
            auto script = std::find_if(scripts_.begin(), scripts_.end(),
                                       [&](const Script& one) { return one.path == path; });
            if (script == scripts_.end())
                return std::nullopt;
            picked.push_back(static_cast<std::size_t>(script - scripts_.begin()));
        }
        return picked;
    }

    void changed(const std::vector<fs::path>& paths) const {
        std::cout << "\n" << timeOfDay() << " changed: " << shown(paths.front(), source_);
        if (paths.size() > 1)
            std::cout << " and " << paths.size() - 1 << " more";
        std::cout << std::endl;
    }

    void keys() const {
        std::cout << "keys: Enter reruns every script, f the failed ones, q quits, h lists these "
                     "keys; Ctrl-C quits too"
                  << std::endl;
    }

    // One round: the build when asked, then the scripts picked while the build stands; false
    // when Ctrl-C ended it. The first round prints every script; later ones the failures, with
    // the passes counted.
    bool round(const std::vector<std::size_t>& picked, bool rebuild) {
        const auto started = Clock::now();
        if (rebuild) {
            std::cout << "\n" << timeOfDay() << " building " << shown(build_, source_) << std::endl;
            auto built =
                runProgram({"cmake", "--build", build_.string(), "--target", options_.target});
            if (!built)
                return false;
            if (built->status != 0) {
                std::cout << built->printed << "build failed (" << seconds(Clock::now() - started)
                          << "); the scripts wait for a build that succeeds" << ending()
                          << std::endl;
                return true;
            }
            std::cout << "built (" << seconds(Clock::now() - started) << ")" << std::endl;
        }
        std::size_t passed = 0;
        for (std::size_t index : picked) {
            auto ran = runScript(scripts_[index]);
            if (!ran)
                return false;
            passed += !scripts_[index].failed;
        }
        first_ = false;
        std::cout << picked.size() << (picked.size() == 1 ? " script: " : " scripts: ") << passed
                  << " pass, " << picked.size() - passed << " fail ("
                  << seconds(Clock::now() - started) << ")" << ending() << std::endl;
        return true;
    }

  private:
    std::string ending() const {
        return keys_ ? "; Enter reruns all, f the failed, q quits, h the keys"
                     : "; watching for changes, Ctrl-C ends";
    }

    // The script run by the build's own halvio where the build has one; false on Ctrl-C.
    bool runScript(Script& script) {
        const auto begun = Clock::now();
        std::vector<std::string> arguments = {halvio_.string(), "--request-timeout",
                                              std::to_string(options_.requestTimeout)};
        if (!options_.package.empty())
            arguments.insert(arguments.end(), {"--package", options_.package});
        arguments.insert(arguments.end(), {"run", "--quiet", script.path.string()});
        auto ran = runProgram(arguments);
        if (!ran)
            return false;
        const std::string taken = " (" + seconds(Clock::now() - begun) + ")";
        script.failed = ran->status != 0;
        if (script.failed)
            std::cout << "FAIL  " << firstFailure(ran->printed, script) << taken << std::endl;
        else if (first_)
            std::cout << "pass  " << script.shown << taken << std::endl;
        return true;
    }

    const Watch::Options& options_;
    fs::path halvio_;
    fs::path build_;
    fs::path source_;
    std::vector<Script> scripts_;
    bool keys_;
    bool first_ = true;
};

// What ends a wait: saved changes, a key, Ctrl-C, or a watched folder that went away.
enum class Next { changes, all, failed, quit, gone };
struct Wake {
    Next next;
    std::vector<fs::path> paths;
};

// The next key's meaning, or nothing for a key that has none (h shows the keys).
std::optional<Next> keyed(char key, const Loop& loop) {
    if (key == '\n' || key == '\r')
        return Next::all;
    if (key == 'f')
        return Next::failed;
    if (key == 'q')
        return Next::quit;
    if (key == 'h' || key == '?')
        loop.keys();
    return std::nullopt;
}

// Waits for a change that counts and the quiet after it, for a key, or for Ctrl-C. A watched
// folder that went away is waited for a while to come back.
Wake waitForChange(FolderWatcher& watcher, TerminalKeys& keys, const Loop& loop) {
    constexpr auto kNever = Clock::time_point::max();
    auto settled = kNever; // when the quiet after the changes so far is over
    auto gone = kNever;    // since when a watched folder has been away
    int keyFd = keys.fd();
    for (;;) {
        const auto now = Clock::now();
        const int timeout =
            settled == kNever
                ? -1
                : static_cast<int>(std::max<long long>(
                      0, std::chrono::duration_cast<std::chrono::milliseconds>(settled - now)
                             .count()));
        pollfd entries[] = {
            {watcher.fd(), POLLIN, 0}, {interruptFd[0], POLLIN, 0}, {keyFd, POLLIN, 0}};
        const int ready = ::poll(entries, 3, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (entries[1].revents & POLLIN)
            return {Next::quit, {}};
        if (entries[2].revents & (POLLIN | POLLHUP)) {
            if (auto key = keys.read()) {
                if (auto next = keyed(*key, loop))
                    return {*next, {}};
            } else
                keyFd = -1; // the terminal is gone; changes still count
        }
        if (entries[0].revents & POLLIN) {
            watcher.read();
            settled = Clock::now() + std::chrono::milliseconds(kSettleMilliseconds);
            continue;
        }
        if (ready != 0 || settled == kNever || Clock::now() < settled)
            continue;
        if (auto missing = watcher.missingRoots(); !missing.empty()) {
            gone = std::min(gone, Clock::now());
            if (Clock::now() - gone >= kComeBack)
                return {Next::gone, missing};
            settled = Clock::now() + std::chrono::milliseconds(kSettleMilliseconds);
            continue;
        }
        gone = settled = kNever;
        if (auto paths = watcher.take(); !paths.empty())
            return {Next::changes, paths};
    }
}

// The scripts named, or the project's; each as the watch prints it.
std::optional<std::vector<Script>> scriptsToRun(const Watch::Options& options,
                                                const fs::path& source) {
    std::vector<Script> scripts;
    for (const auto& named : options.scripts)
        scripts.push_back({fs::absolute(named).lexically_normal(), {}, false});
    if (scripts.empty())
        for (const auto& path : projectScripts(source))
            scripts.push_back({path, {}, false});
    std::error_code error;
    for (auto& script : scripts) {
        if (!fs::is_regular_file(script.path, error)) {
            std::cerr << "halvio watch: cannot read the script " << script.path.string() << "\n";
            return std::nullopt;
        }
        script.shown = shown(script.path, source);
    }
    return scripts;
}

// The halvio that runs the scripts: the build's own where it makes one, else this one.
fs::path halvioOf(const fs::path& build, const fs::path& self) {
    std::error_code error;
    if (buildFolderOf(self) != build && fs::exists(build / "sim" / "halvio", error))
        return build / "sim" / "halvio";
    return self;
}

// The rounds, each after what woke the loop, until q, Ctrl-C or a folder gone for good.
int loop(Loop& rounds, FolderWatcher& watcher, TerminalKeys& keys, const fs::path& source) {
    Wake wake{Next::all, {}};
    for (;;) {
        bool going = true;
        switch (wake.next) {
        case Next::all:
            going = rounds.round(rounds.all(), true);
            break;
        case Next::failed:
            if (rounds.failed().empty())
                std::cout << "no script failed; Enter reruns them all" << std::endl;
            else
                going = rounds.round(rounds.failed(), true);
            break;
        case Next::changes: {
            rounds.changed(wake.paths);
            auto scripts = rounds.changedScripts(wake.paths);
            going = rounds.round(scripts ? *scripts : rounds.all(), !scripts);
            break;
        }
        case Next::quit:
            going = false;
            break;
        case Next::gone:
            std::cout << "\nhalvio watch: " << shown(wake.paths.front(), source)
                      << " went away and did not come back; the watch ends" << std::endl;
            return 1;
        }
        if (!going)
            return 0;
        wake = waitForChange(watcher, keys, rounds);
    }
}

} // namespace

CLI::App* Watch::add(CLI::App& app, Options& options) {
    auto* command = app.add_subcommand(
        "watch", "rebuild and rerun scripts on every saved change, until Ctrl-C");
    command->add_option("SCRIPT", options.scripts,
                        "the scripts; the default is the project's tests/scripts/*.halvio");
    command
        ->add_option("--build-dir", options.buildFolder,
                     "the build folder to rebuild; the default is the one halvio is in, or the "
                     "project's build/default")
        ->type_name("DIR");
    command->add_option("--target", options.target, "the build's target to rebuild")
        ->type_name("TARGET")
        ->capture_default_str();
    CommandLine::addExamples(
        *command, {{"halvio watch", "the project's tests/scripts, rerun at every saved change"},
                   {"halvio watch demo/demo.halvio demo/pane.halvio", "two scripts of your own"},
                   {"halvio watch --build-dir build/default", "a build halvio is not in"}});
    return command;
}

int Watch::run(const Options& options) {
    std::error_code error;
    const fs::path self = sim::executable();
    const fs::path build = findBuild(options, self);
    if (build.empty() || !fs::exists(build / "CMakeCache.txt", error)) {
        std::cerr << "halvio watch: no CMake build folder at "
                  << (build.empty() ? fs::current_path(error) : build).string()
                  << "; name one with --build-dir\n";
        return 2;
    }
    const fs::path source = sourceFolderOf(build);
    auto scripts = scriptsToRun(options, source);
    if (!scripts)
        return 2;
    FolderWatcher watcher;
    if (!watcher.ready() || ::pipe2(interruptFd, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "halvio watch: cannot watch for changes: " << std::strerror(errno) << "\n";
        return 2;
    }
    for (const char* folder : kSourceFolders)
        if (fs::is_directory(source / folder, error))
            watcher.watchTree(source / folder);
    for (const auto& script : *scripts)
        watcher.watchFile(script.path);
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::cout << "halvio watch: " << scripts->size()
              << (scripts->size() == 1 ? " script" : " scripts") << ", the build in "
              << shown(build, source) << ", the sources in " << source.string() << std::endl;
    int status = 0;
    {
        TerminalKeys keys;
        Loop rounds(options, halvioOf(build, self), build, source, std::move(*scripts),
                    keys.fd() >= 0);
        status = loop(rounds, watcher, keys, source);
    }
    std::cout << "\nhalvio watch: ended" << std::endl;
    return status;
}

} // namespace sim
