#include "Watch.h"

#include "CommandLine.h"
#include "Executable.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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

// Ctrl-C is seen by the loop through this pipe; the handler only writes.
int interruptFd[2] = {-1, -1};

void onInterrupt(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(interruptFd[1], &byte, 1);
}

std::string seconds(Clock::duration taken) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << std::chrono::duration<double>(taken).count()
         << " s";
    return text.str();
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
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        return Finished{127, std::string("cannot start ") + arguments.front() + ": " +
                                 std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    Finished finished;
    if (spawned != 0) {
        ::close(output[0]);
        return Finished{127, "cannot start " + arguments.front() + ": " + std::strerror(spawned)};
    }
    bool stopped = false;
    for (;;) {
        pollfd entries[] = {{output[0], POLLIN, 0}, {interruptFd[0], POLLIN, 0}};
        if (::poll(entries, 2, -1) < 0 && errno == EINTR)
            continue;
        if (entries[1].revents & POLLIN) {
            ::kill(child, SIGTERM);
            stopped = true;
        }
        char buffer[4096];
        const ssize_t got = ::read(output[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        finished.printed.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped)
        return std::nullopt;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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

// The first failure a run printed: its first line that names the script, else its last line.
std::string firstFailure(const std::string& printed, const fs::path& script) {
    std::istringstream lines(printed);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(script.string() + ":"))
            return script.filename().string() + line.substr(script.string().size());
        if (!line.empty())
            last = line;
    }
    return last;
}

// Folders watched for changes, each with inotify, the source folders with every folder in them.
class Watcher final {
  public:
    Watcher() : fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {}
    ~Watcher() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    bool ready() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    void watchTree(const fs::path& folder) {
        std::error_code error;
        if (!fs::is_directory(folder, error))
            return;
        watch(folder, {});
        for (auto it = fs::recursive_directory_iterator(folder, error);
             it != fs::recursive_directory_iterator(); it.increment(error))
            if (it->is_directory(error))
                watch(it->path(), {});
    }

    // A folder of scripts: only changes to the files named count.
    void watchFiles(const fs::path& folder, const std::string& name) { watch(folder, name); }

    // The changes that have come in, by path; empty when none of them count. Folders made in a
    // watched tree are watched from now on.
    std::vector<fs::path> changes() {
        std::vector<fs::path> changed;
        alignas(inotify_event) char buffer[16384];
        for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                at += sizeof(inotify_event) + event->len;
                auto found = folders_.find(event->wd);
                if (found == folders_.end() || event->len == 0)
                    continue;
                const std::string name = event->name;
                const auto& [folder, names] = found->second;
                if (names.empty() && (event->mask & IN_ISDIR)) {
                    if (event->mask & (IN_CREATE | IN_MOVED_TO))
                        watchTree(folder / name);
                    continue;
                }
                // Editors' own files (swap files, backups) are no saved change.
                if (name.starts_with(".") || name.ends_with("~") || name.ends_with(".swp"))
                    continue;
                if (names.empty() || names.count(name))
                    changed.push_back(folder / name);
            }
        }
        return changed;
    }

  private:
    void watch(const fs::path& folder, const std::string& name) {
        const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE |
                                               IN_MOVED_FROM);
        if (wd < 0)
            return;
        auto& entry = folders_[wd];
        entry.first = folder;
        if (!name.empty())
            entry.second.insert(name);
    }

    int fd_;
    std::map<int, std::pair<fs::path, std::set<std::string>>> folders_;
};

class Loop final {
  public:
    Loop(const Watch::Options& options, fs::path halvio, fs::path build)
        : options_(options), halvio_(std::move(halvio)), build_(std::move(build)) {}

    // One round: the build, then every script while the build stands; false when Ctrl-C ended
    // it.
    bool round(const std::vector<fs::path>& scripts) {
        std::cout << "\n" << timeOfDay() << " building " << build_.string() << std::endl;
        const auto started = Clock::now();
        auto built = runProgram({"cmake", "--build", build_.string(), "--target", options_.target});
        if (!built)
            return false;
        if (built->status != 0) {
            std::cout << built->printed << "build failed (" << seconds(Clock::now() - started)
                      << "); the scripts wait for a build that succeeds" << std::endl;
            return true;
        }
        std::cout << "built (" << seconds(Clock::now() - started) << ")" << std::endl;
        std::size_t passed = 0;
        for (const auto& script : scripts) {
            const auto begun = Clock::now();
            auto ran = runProgram({halvio_.string(), "--package", options_.package,
                                   "--request-timeout", std::to_string(options_.requestTimeout),
                                   "run", "--quiet", script.string()});
            if (!ran)
                return false;
            const std::string taken = " (" + seconds(Clock::now() - begun) + ")";
            if (ran->status == 0) {
                ++passed;
                std::cout << "pass  " << script.filename().string() << taken << std::endl;
            } else
                std::cout << "FAIL  " << firstFailure(ran->printed, script) << taken << std::endl;
        }
        std::cout << scripts.size() << (scripts.size() == 1 ? " script: " : " scripts: ") << passed
                  << " pass, " << scripts.size() - passed << " fail ("
                  << seconds(Clock::now() - started) << "); watching for changes, Ctrl-C ends"
                  << std::endl;
        return true;
    }

  private:
    const Watch::Options& options_;
    fs::path halvio_;
    fs::path build_;
};

// Waits for a change that counts, then for the quiet after it; false on Ctrl-C.
bool waitForChange(Watcher& watcher) {
    bool changed = false;
    for (;;) {
        pollfd entries[] = {{watcher.fd(), POLLIN, 0}, {interruptFd[0], POLLIN, 0}};
        const int ready = ::poll(entries, 2, changed ? kSettleMilliseconds : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (entries[1].revents & POLLIN)
            return false;
        if (ready == 0)
            return true;
        for (const auto& path : watcher.changes()) {
            if (!changed)
                std::cout << "changed: " << path.string() << std::endl;
            changed = true;
        }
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
                     "the build folder to rebuild; the default is the one halvio is in")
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
    const fs::path halvio = sim::executable();
    const fs::path build =
        options.buildFolder.empty() ? buildFolderOf(halvio) : fs::absolute(options.buildFolder);
    if (build.empty() || !fs::exists(build / "CMakeCache.txt", error)) {
        std::cerr << "halvio watch: no CMake build folder at "
                  << (build.empty() ? halvio.parent_path() : build).string()
                  << "; name one with --build-dir\n";
        return 2;
    }
    const fs::path source = sourceFolderOf(build);
    std::vector<fs::path> scripts;
    for (const auto& script : options.scripts)
        scripts.push_back(fs::absolute(script));
    if (scripts.empty())
        scripts = projectScripts(source);
    for (const auto& script : scripts)
        if (!fs::is_regular_file(script, error)) {
            std::cerr << "halvio watch: cannot read the script " << script.string() << "\n";
            return 2;
        }
    Watcher watcher;
    if (!watcher.ready() || ::pipe2(interruptFd, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "halvio watch: cannot watch for changes: " << std::strerror(errno) << "\n";
        return 2;
    }
    for (const char* folder : kSourceFolders)
        watcher.watchTree(source / folder);
    for (const auto& script : scripts)
        watcher.watchFiles(script.parent_path(), script.filename().string());
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::cout << "halvio watch: " << scripts.size()
              << (scripts.size() == 1 ? " script" : " scripts") << ", the build in "
              << build.string() << ", the sources in " << source.string() << std::endl;
    Loop loop(options, halvio, build);
    // What changes while a round runs waits in the watcher's queue: the next wait sees it at
    // once, and all of it makes one round.
    while (loop.round(scripts) && waitForChange(watcher)) {
    }
    std::cout << "\nhalvio watch: ended" << std::endl;
    return 0;
}

} // namespace sim
