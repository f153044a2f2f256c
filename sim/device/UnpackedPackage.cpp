/*
 * Unpacks a Debian archive into a fresh temporary folder by running dpkg-deb, and ties that folder
 * to an object whose destructor removes it. SignalCleanup covers both the folder and the running
 * child when a signal ends the run.
 */
#include <device/UnpackedPackage.h>

#include <support/Spawner.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace sim {
namespace {

// Runs the program and waits for it; its standard output is dropped and its error kept as the
// reason of a failure.
platform::ErrorOr<void> run(const std::vector<std::string>& arguments) {
    std::string printed;
    SignalCleanup::Entry stopped;
    Spawner::Run how;
    // Registered as soon as the child exists; the entry is a local of run, so it lasts until the
    // child has been waited for.
    how.onStart = [&](pid_t child) { stopped = SignalCleanup::stopProcess(child); };
    how.onOutput = [&](int, std::string_view bytes) { printed.append(bytes); };
    const ChildDescriptors descriptors = {ChildDescriptors::kInherit, ChildDescriptors::kNull,
                                          ChildDescriptors::kPipe};
    auto ran = TRY(Spawner::run({arguments, true, descriptors}, how));
    // The program could not be started at all, so there is no exit status to judge.
    if (ran.execError != 0)
        return platform::Error{arguments[0] + ": " + std::strerror(ran.execError)};
    if (ran.status.exitCode == 0)
        return {};
    // Error output of "bad archive\n\n" becomes the reason "bad archive", which fits into a
    // one-line message.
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
    // Owned before dpkg-deb runs, so a failed unpacking removes the half-filled folder on return.
    // mkdtemp has put the real name into pattern.
    std::unique_ptr<UnpackedPackage> package(new UnpackedPackage(pattern));
    if (auto unpacked = run({"dpkg-deb", "-x", archive.string(), pattern}); !unpacked)
        return platform::Error{failure + unpacked.error()};
    return package;
}

UnpackedPackage::UnpackedPackage(std::filesystem::path folder)
    : folder_(std::move(folder)), cleanup_(SignalCleanup::removeFolder(folder_)) {}

// cleanup_ is destroyed after this body, so the folder stays registered while it is being removed.
UnpackedPackage::~UnpackedPackage() {
    std::error_code error;
    if (!folder_.empty())
        std::filesystem::remove_all(folder_, error);
}

} // namespace sim
