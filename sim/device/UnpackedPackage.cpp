#include <device/UnpackedPackage.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {

// Runs the program and waits for it; its standard output is dropped and its error kept as the
// reason of a failure.
platform::ErrorOr<void> run(std::vector<std::string> arguments) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return platform::Error{std::strerror(errno)};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    const auto stopped = spawned == 0 ? SignalCleanup::stopProcess(child) : SignalCleanup::Entry();
    std::string printed;
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) != 0;)
        if (count > 0)
            printed.append(buffer, static_cast<std::size_t>(count));
        else if (errno != EINTR)
            break;
    ::close(pipe[0]);
    if (spawned != 0)
        return platform::Error{arguments[0] + ": " + std::strerror(spawned)};
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    while (!printed.empty() && printed.back() == '\n')
        printed.pop_back();
    return platform::Error{printed.empty() ? arguments[0] + " failed" : printed};
}

} // namespace

platform::ErrorOr<std::unique_ptr<UnpackedPackage>>
UnpackedPackage::unpack(const std::filesystem::path& archive) {
    return unpack(archive, std::filesystem::temp_directory_path());
}

platform::ErrorOr<std::unique_ptr<UnpackedPackage>>
UnpackedPackage::unpack(const std::filesystem::path& archive, const std::filesystem::path& parent) {
    const std::string failure = "cannot unpack the package " + archive.string() + ": ";
    SignalCleanup::watch();
    std::string pattern = (parent / "halvio-package-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return platform::Error{failure + std::strerror(errno)};
    std::unique_ptr<UnpackedPackage> package(new UnpackedPackage(pattern));
    if (auto unpacked = run({"dpkg-deb", "-x", archive.string(), pattern}); !unpacked)
        return platform::Error{failure + unpacked.error()};
    return package;
}

UnpackedPackage::UnpackedPackage(std::filesystem::path folder)
    : folder_(std::move(folder)), cleanup_(SignalCleanup::removeFolder(folder_)) {}

UnpackedPackage::~UnpackedPackage() {
    std::error_code error;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, error);
}

} // namespace sim
