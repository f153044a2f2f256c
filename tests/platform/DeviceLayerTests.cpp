#include "support/DeviceRoot.h"
#include "support/ErrorText.h"
#include <CoreFoundation/CFPreferences.h>
#include <Device/Device.h>
#include <Device/DeviceProfile.h>
#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Device/PackageInstaller.h>
#include <Device/SystemLog.h>
#include <Foundation/NSBundle.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/NSNumber.h>
#include <Foundation/PropertyList.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::DeviceProfile;

std::string hostFileContents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeHostFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh device root for each test, and a folder beside it that stands for the host outside;
// both in memory where the machine has it, so that the flushes of atomic writes do not wait for
// a busy disk: a holder of the lock that is slow to flush looks no different from a stalled one.
class DeviceRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device.configure();
        root = platform::FileLayer::root();
    }

    support::DeviceRoot device{"halvio-root", support::DeviceRoot::scratchFolder()};
    support::DeviceRoot outsideFolder{"halvio-outside", support::DeviceRoot::scratchFolder()};
    fs::path root;
    const fs::path outside = outsideFolder.path();
};

using FileLayerTest = DeviceRootTest;

TEST_F(FileLayerTest, DevicePathsAreMappedUnderTheRoot) {
    using platform::FileLayer::hostPath;
    EXPECT_EQ(hostPath("/var/mobile/Library/Preferences/a.plist"),
              root / "var/mobile/Library/Preferences/a.plist");
    EXPECT_EQ(hostPath("/"), root);
    // Only absolute device paths name anything.
    EXPECT_EQ(hostPath(""), std::nullopt);
    EXPECT_EQ(hostPath("var/mobile"), std::nullopt);

    ASSERT_TRUE(platform::FileLayer::writeFileAtomically("/hello.txt", "hi"));
    EXPECT_EQ(hostFileContents(root / "hello.txt"), "hi");
    EXPECT_EQ(platform::FileLayer::readFile("/hello.txt"), "hi");
    EXPECT_EQ(platform::FileLayer::readFile("/missing.txt"), std::nullopt);
}

// A path refused for leaving the root, and whether its folder leaves it too (so that even a
// remove of the entry itself is refused).
struct RefusedPath {
    const char* why;
    std::string path;
    bool folderLeaves;
};

// Every call refuses a path that leaves the root, whichever way it does: a ".." (even one that
// would stay inside), a link out of it, a link to a sibling whose name extends the root's
// ("/r-other" begins with the text "/r" but is not inside "/r"), or a dangling link, which a
// create would follow out.
TEST_F(FileLayerTest, APathThatLeavesTheRootIsRefusedByEveryCall) {
    const fs::path sibling = root.string() + "-other";
    writeHostFile(outside / "secret", "outside");
    writeHostFile(root / "var/inside", "inside");
    writeHostFile(sibling / "secret", "outside");
    fs::create_directory_symlink(outside, root / "escape");
    fs::create_symlink(outside / "secret", root / "secret-link");
    fs::create_directory_symlink(sibling, root / "sibling");
    fs::create_symlink(sibling / "secret", root / "sibling-secret");
    fs::create_symlink(outside / "planted", root / "dangling-file");
    fs::create_directory_symlink(outside / "missing-folder", root / "dangling-folder");
    const RefusedPath paths[] = {
        {"a parent step out", "/../" + outside.filename().string() + "/secret", true},
        {"a parent step that stays inside", "/var/../var/inside", true},
        {"the root's parent", "/..", true},
        {"a link out to a folder", "/escape/secret", true},
        {"a link out to a file", "/secret-link", false},
        {"the link out itself", "/escape", false},
        {"a new file through a link out", "/escape/new", true},
        {"a link to a sibling folder", "/sibling/secret", true},
        {"a link to a sibling's file", "/sibling-secret", false},
        {"a new file in a sibling", "/sibling/new", true},
        {"a dangling link out", "/dangling-file", false},
        {"a dangling folder link out", "/dangling-folder/new", true},
    };
    for (const auto& refused : paths) {
        SCOPED_TRACE(std::string(refused.why) + ": " + refused.path);
        EXPECT_EQ(platform::FileLayer::hostPath(refused.path), std::nullopt);
        EXPECT_EQ(platform::FileLayer::readFile(refused.path), std::nullopt);
        EXPECT_FALSE(platform::FileLayer::fileExists(refused.path));
        EXPECT_EQ(support::errorOf(platform::FileLayer::writeFileAtomically(refused.path, "x")),
                  "it is no path under the device root");
        if (refused.folderLeaves) {
            EXPECT_EQ(support::errorOf(platform::FileLayer::removeFile(refused.path)),
                      "it is no path under the device root");
        }
    }
    EXPECT_EQ(hostFileContents(outside / "secret"), "outside");
    EXPECT_EQ(hostFileContents(root / "var/inside"), "inside");
    EXPECT_EQ(namesIn(outside), std::vector<std::string>{"secret"});
    EXPECT_EQ(hostFileContents(sibling / "secret"), "outside");
    EXPECT_EQ(namesIn(sibling), std::vector<std::string>{"secret"});
    std::error_code error;
    fs::remove_all(sibling, error);
}

TEST_F(FileLayerTest, ALinkThatStaysInsideTheRootIsFollowed) {
    writeHostFile(root / "var/mobile/real.txt", "real");
    fs::create_directory_symlink(root / "var/mobile", root / "alias");
    EXPECT_EQ(platform::FileLayer::readFile("/alias/real.txt"), "real");
}

// Anything at a list's path that is not a regular file reads as nothing, at once: a FIFO with
// no writer would block an ordinary open forever.
TEST_F(FileLayerTest, OnlyRegularFilesAreRead) {
    fs::create_directories(root / "var");
    ASSERT_EQ(::mkfifo((root / "var/fifo").c_str(), 0644), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (root / "var/socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    fs::create_directories(root / "var/folder");
    for (const char* path : {"/var/fifo", "/var/socket", "/var/folder"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::FileLayer::readFile(path), std::nullopt);
        EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile(path), nullptr);
    }
    ::close(listener);
}

// A read that a person asked for says why it read nothing.
TEST_F(FileLayerTest, AReadWithItsReasonSaysWhyItReadNothing) {
    writeHostFile(root / "var/folder/kept", "kept");
    writeHostFile(root / "var/list", "abc");
    ASSERT_EQ(::mkfifo((root / "var/fifo").c_str(), 0644), 0);
    fs::create_directory_symlink(outside, root / "escape");
    const std::pair<const char*, const char*> reasons[] = {
        {"/var/missing", "there is no such file"},
        {"/var/folder", "a folder is there"},
        {"/var/fifo", "it is no regular file"},
        {"/escape/secret", "it is no path under the device root"},
        {"/../x", "it is no path under the device root"},
    };
    for (const auto& [path, reason] : reasons)
        EXPECT_EQ(support::errorOf(platform::FileLayer::readFileWithReason(path)), reason) << path;
    EXPECT_EQ(support::errorOf(platform::FileLayer::readFileWithReason("/var/list", 2)),
              "it holds more than 2 bytes");
    auto read = platform::FileLayer::readFileWithReason("/var/list", 3);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "abc");
}

// A file that reports a huge size, as a sparse one does, is refused once a read passes the
// limit, with nothing allocated beyond it; up to the limit a file reads whole, through a buffer
// that grows from a few kilobytes.
TEST_F(FileLayerTest, AFileOverTheReadLimitReadsAsNothing) {
    fs::create_directories(root / "var");
    const auto limit = platform::FileLayer::kReadLimit;
    const std::pair<const char*, std::uintmax_t> sizes[] = {
        {"/var/sparse", std::uintmax_t{100} << 30}, {"/var/over", limit + 1}, {"/var/at", limit}};
    for (const auto& [path, size] : sizes) {
        std::ofstream(root / (path + 1)).close();
        fs::resize_file(root / (path + 1), size);
    }
    EXPECT_EQ(platform::FileLayer::readFile("/var/sparse"), std::nullopt);
    EXPECT_EQ(NSDictionary::dictionaryWithContentsOfFile("/var/sparse"), nullptr);
    EXPECT_EQ(platform::FileLayer::readFile("/var/over"), std::nullopt);
    EXPECT_EQ(platform::FileLayer::readFile("/var/at"), std::string(limit, '\0'));
    EXPECT_EQ(platform::FileLayer::readFile("/var/at", limit - 1), std::nullopt);
}

struct RemovedLink {
    const char* name;
    const char* path;
    const char* target; // relative to the root; absolute means outside it
};

TEST_F(FileLayerTest, RemovingALinkRemovesTheLinkAndNotWhatItPointsTo) {
    writeHostFile(outside / "secret", "outside");
    writeHostFile(root / "var/real.txt", "real");
    const RemovedLink links[] = {
        {"to a file inside", "/var/link", "real.txt"},
        {"to a file outside", "/var/out", "OUTSIDE"},
        {"dangling", "/var/dangling", "missing.txt"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        const fs::path target =
            std::string_view(link.target) == "OUTSIDE" ? outside / "secret" : fs::path(link.target);
        fs::create_symlink(target, root / (link.path + 1));
        EXPECT_TRUE(platform::FileLayer::removeFile(link.path));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / (link.path + 1))));
    }
    EXPECT_EQ(hostFileContents(root / "var/real.txt"), "real");
    EXPECT_EQ(hostFileContents(outside / "secret"), "outside");
    // The folder is still resolved strictly: a link on the way out of the root is refused.
    fs::create_directory_symlink(outside, root / "escape");
    EXPECT_EQ(support::errorOf(platform::FileLayer::removeFile("/escape/secret")),
              "it is no path under the device root");
    EXPECT_EQ(support::errorOf(platform::FileLayer::removeFile("/")),
              "it is no path under the device root");
    EXPECT_EQ(hostFileContents(outside / "secret"), "outside");
}

// A remove says why it left the entry, and what is not there is no failure: it is gone.
TEST_F(FileLayerTest, ARemoveThatFailsSaysWhy) {
    writeHostFile(root / "var/folder/kept", "kept");
    EXPECT_EQ(support::errorOf(platform::FileLayer::removeFile("/var/folder")),
              "a folder with files in it is there");
    EXPECT_EQ(hostFileContents(root / "var/folder/kept"), "kept");
    EXPECT_EQ(support::errorOf(platform::FileLayer::removeFile("/var/missing")), std::nullopt);
}

TEST_F(FileLayerTest, AtomicWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    const char* path = "/var/mobile/list.plist";
    fs::create_directories(root / "var/mobile");
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(path, std::string(4096, 'o')));
    // A reader that opened the old file keeps reading the old file, all of it.
    std::ifstream reader(root / "var/mobile/list.plist", std::ios::binary);
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(path, "new"));
    std::ostringstream seen;
    seen << reader.rdbuf();
    EXPECT_EQ(seen.str(), std::string(4096, 'o'));
    EXPECT_EQ(platform::FileLayer::readFile(path), "new");
    EXPECT_EQ(namesIn(root / "var/mobile"), std::vector<std::string>{"list.plist"});
}

TEST_F(FileLayerTest, AFailedAtomicWriteLeavesNoTemporaryFile) {
    // The target is a folder, so the final rename fails after the temporary file was written.
    writeHostFile(root / "var/folder/kept", "kept");
    EXPECT_EQ(support::errorOf(platform::FileLayer::writeFileAtomically("/var/folder", "bytes")),
              "a folder is there");
    EXPECT_EQ(namesIn(root / "var"), std::vector<std::string>{"folder"});
    EXPECT_EQ(hostFileContents(root / "var/folder/kept"), "kept");
    // A folder that does not exist is not made.
    EXPECT_EQ(
        support::errorOf(platform::FileLayer::writeFileAtomically("/no/such/folder/file", "bytes")),
        "there is no folder /no/such/folder");
    EXPECT_FALSE(fs::exists(root / "no"));
    EXPECT_EQ(support::errorOf(platform::FileLayer::writeNewFile("/var/folder/kept", "bytes")),
              "the name is taken");
    EXPECT_EQ(hostFileContents(root / "var/folder/kept"), "kept");
}

// Each process adds one to a number in a file many times, reading and writing it under the lock;
// without the lock the two would lose each other's additions.
void addUnderLock(const char* path, int times) {
    for (int i = 0; i < times; ++i) {
        platform::FileLock lock(path);
        int value = std::stoi(platform::FileLayer::readFile(path).value_or("0"));
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(path, std::to_string(value + 1)));
    }
}

TEST_F(DeviceRootTest, FileLocksOfTwoProcessesOnOnePathSerialise) {
    const char* path = "/var/mobile/counter";
    constexpr int kTimes = 300;
    fs::create_directories(root / "var/mobile");
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        addUnderLock(path, kTimes);
        ::_exit(0);
    }
    addUnderLock(path, kTimes);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(platform::FileLayer::readFile(path), std::to_string(2 * kTimes))
        << platform::FileLayer::readFile(platform::SystemLog::path).value_or("");
}

TEST_F(DeviceRootTest, ALockOnARefusedPathIsNotHeldAndMakesNothing) {
    platform::FileLock lock("/../" + outside.filename().string() + "/file");
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(fs::is_empty(outside));
    platform::FileLock good("/var-file");
    EXPECT_TRUE(good.held());
}

// A child process that takes the lock on the path and then does what it is given until it is
// killed; its process id once it holds the lock, or -1.
pid_t forkLockHolder(const char* path, void (*whileHolding)(const char* path)) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        platform::FileLock lock(path);
        const char held = lock.held() ? 'y' : 'n';
        [[maybe_unused]] auto written = ::write(ready[1], &held, 1);
        whileHolding(path);
        ::_exit(0);
    }
    char held = 0;
    const bool told = holder > 0 && ::read(ready[0], &held, 1) == 1;
    ::close(ready[0]);
    ::close(ready[1]);
    if (told && held == 'y')
        return holder;
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    return -1;
}

// A writer that stalls while holding the lock, here a process that never lets go, is waited
// for only as long as the bound; the waiter goes on and the device's log says why, once.
TEST_F(DeviceRootTest, ALockHeldByAStalledWriterIsGivenUpAndTheLogSaysSo) {
    const char* path = "/var/mobile/counter";
    fs::create_directories(root / "var/mobile");
    const pid_t holder = forkLockHolder(path, [](const char*) { ::pause(); });
    ASSERT_GT(holder, 0);
    platform::SystemLog::setProcessName("waiter");
    for (int write = 0; write < 2; ++write)
        EXPECT_FALSE(platform::FileLock(path).held());
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_EQ(platform::FileLayer::readFile(platform::SystemLog::path),
              "waiter: gave up waiting for the lock on /var/mobile (held by a writer that has "
              "stalled); writing " +
                  std::string(path) +
                  " without it, as every write there until the lock is free again\n")
        << "said once for both writes";
    EXPECT_TRUE(platform::FileLock(path).held());
}

// A holder that keeps the folder changing, as a stream of writes would, yet never lets go, is
// waited for no longer than the longest wait.
TEST_F(DeviceRootTest, ALockThatIsNeverLetGoIsGivenUpAtTheLongestWait) {
    const char* path = "/var/mobile/counter";
    fs::create_directories(root / "var/mobile");
    const pid_t holder = forkLockHolder(path, [](const char* lockedPath) {
        for (int write = 0;; ++write)
            static_cast<void>(
                platform::FileLayer::writeFileAtomically(lockedPath, std::to_string(write)));
    });
    ASSERT_GT(holder, 0);
    const auto start = std::chrono::steady_clock::now();
    bool lockHeld = platform::FileLock(path).held();
    const auto waited = std::chrono::steady_clock::now() - start;
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    EXPECT_FALSE(lockHeld) << "the wait is bounded";
    EXPECT_GE(waited, platform::FileLock::kLongestWait) << "a writing holder is waited for";
}

// The lock is the folder's own, so locked writes leave nothing beside the user's files.
TEST_F(DeviceRootTest, LockedWritesLeaveNoLockFiles) {
    const fs::path folder = root / "var/mobile/Library/Preferences";
    fs::create_directories(folder);
    CFPreferencesSetValue("key", NSNumber::numberWithBool(true), "com.example.locked",
                          kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    {
        platform::FileLock lock("/var/mobile/Library/Preferences/com.example.other.plist");
        EXPECT_TRUE(lock.held());
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"com.example.locked.plist"});
}

// A list in an encoding the reader does not take is refused without a word on the reading
// process's standard error, where a host's output would show it, nor a line in the device's log
// at each of the reads made at every touch.
TEST_F(DeviceRootTest, AListInAnotherEncodingIsRefusedQuietly) {
    platform::SystemLog::setProcessName("reader");
    const std::string list = "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><plist version=\"1.0\">"
                             "<dict><key>a</key><string>\xFF\xFE\x80\x81</string></dict></plist>";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(platform::PropertyList::parse(list), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(platform::FileLayer::readFile(platform::SystemLog::path), std::nullopt);
}

struct ClassCase {
    const char* release;
    const char* className;
    bool exists;
};

TEST(DeviceProfileTest, PrivateClassesExistAsTheReleaseHadThem) {
    const ClassCase cases[] = {
        {"6.1", "SBAwayController", true},
        {"7.0", "SBAwayController", false},
        {"9.3", "SBAwayController", false},
        {"9.3", "SBBulletinBannerController", true},
        {"10.0", "SBBulletinBannerController", false},
        {"5.0", "SBBulletinBannerController", true},
        {"5.0", "SBBrightnessController", true},
        {"13.0", "SBBrightnessController", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " on " + c.release);
        DeviceProfile profile;
        ASSERT_TRUE(profile.setRelease(c.release));
        EXPECT_EQ(profile.classExists(c.className), c.exists);
    }
}

class PackageInstallerTest : public DeviceRootTest {};

TEST_F(PackageInstallerTest, AMissingPackageIsNamedInTheError) {
    const fs::path package = outside / "no-package";
    EXPECT_EQ(platform::installPackage(package, root).error(), "no package at " + package.string());
}

TEST_F(PackageInstallerTest, InstallsEverythingButTheControlFolderAndMakesThePreferencesFolder) {
    const fs::path package = outside / "package";
    writeHostFile(package / "DEBIAN/control", "Package: test\n");
    writeHostFile(package / "Library/MobileSubstrate/DynamicLibraries/T.plist", "filter");
    EXPECT_EQ(platform::installPackage(package, root).error(), "");
    EXPECT_EQ(hostFileContents(root / "Library/MobileSubstrate/DynamicLibraries/T.plist"),
              "filter");
    EXPECT_FALSE(fs::exists(root / "DEBIAN"));
    EXPECT_TRUE(fs::is_directory(root / "var/mobile/Library/Preferences"));
}

struct PlantedLink {
    const char* name;
    const char* linkAt;    // in the root
    const char* outsideAt; // what it points to, in the outside folder
    const char* refused;   // the device path the error names
};

// A link planted in the root before a boot must not lead the installer outside it: each such
// path is refused as any write there is, and nothing outside changes.
TEST_F(PackageInstallerTest, APathThatALinkLeadsOutOfTheRootIsRefused) {
    const fs::path package = outside / "package";
    writeHostFile(package / "Library/PreferenceBundles/H.bundle/Heart.png", "heart");
    writeHostFile(outside / "target/Heart.png", "outside");
    const PlantedLink links[] = {
        {"a file linked out", "Library/PreferenceBundles/H.bundle/Heart.png", "target/Heart.png",
         "/Library/PreferenceBundles/H.bundle/Heart.png"},
        {"a folder linked out", "Library", "target", "/Library"},
        {"a dangling link out", "Library/PreferenceBundles/H.bundle/Heart.png", "target/none.png",
         "/Library/PreferenceBundles/H.bundle/Heart.png"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        fs::remove_all(root);
        fs::create_directories((root / link.linkAt).parent_path());
        fs::create_symlink(outside / link.outsideAt, root / link.linkAt);
        EXPECT_EQ(platform::installPackage(package, root).error(),
                  std::string("cannot install '") + link.refused +
                      "': it is no path under the device root");
        EXPECT_EQ(namesIn(outside / "target"), std::vector<std::string>{"Heart.png"});
        EXPECT_EQ(hostFileContents(outside / "target/Heart.png"), "outside");
    }
}

// Every entry of the root, with what shows a write to it: its inode and its modification time.
std::map<std::string, std::pair<ino_t, std::int64_t>> footprint(const fs::path& root) {
    std::map<std::string, std::pair<ino_t, std::int64_t>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        struct stat status = {};
        ::lstat(entry.path().c_str(), &status);
        entries[entry.path().string()] = {status.st_ino, status.st_mtim.tv_sec * 1000000000 +
                                                             status.st_mtim.tv_nsec};
    }
    return entries;
}

// A root installed before and unchanged since is not written at all, so it boots read-only.
TEST_F(PackageInstallerTest, AnUnchangedRootIsNotWrittenAgain) {
    const fs::path package = outside / "package";
    writeHostFile(package / "Library/MobileSubstrate/DynamicLibraries/T.dylib", "library");
    writeHostFile(package / "Library/PreferenceBundles/T.bundle/Info.plist", "info");
    ASSERT_EQ(platform::installPackage(package, root).error(), "");
    const auto before = footprint(root);
    ASSERT_EQ(platform::installPackage(package, root).error(), "");
    EXPECT_EQ(footprint(root), before);
}

// A second run booting on a root that a live run uses replaces a changed library by a rename:
// the live run's mapping keeps the old file whole, where a rewrite in place would cut it short
// under the mapping and kill the process that touches it.
TEST_F(PackageInstallerTest, AReinstallLeavesAMappedLibraryWhole) {
    const fs::path package = outside / "package";
    const std::string library = "Library/MobileSubstrate/DynamicLibraries/T.dylib";
    const std::string old(1 << 16, 'a');
    writeHostFile(package / library, old);
    ASSERT_EQ(platform::installPackage(package, root).error(), "");
    const int fd = ::open((root / library).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, old.size(), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(mapped, MAP_FAILED);
    writeHostFile(package / library, "new");
    ASSERT_EQ(platform::installPackage(package, root).error(), "");
    EXPECT_EQ(std::string_view(static_cast<const char*>(mapped), old.size()), old);
    ::munmap(mapped, old.size());
    EXPECT_EQ(hostFileContents(root / library), "new");
}

struct PackagedLink {
    const char* name;
    const char* pointsTo; // from the link; "@" stands for the outside folder
};

// A link in a package is refused by name: followed, it would install a host file's bytes into
// the root; kept, it could lead a later write out of it.
TEST_F(PackageInstallerTest, ALinkInThePackageIsRefusedByName) {
    const fs::path package = outside / "package";
    writeHostFile(package / "Library/Real.txt", "packaged");
    writeHostFile(outside / "host/secret.txt", "host secret");
    const PackagedLink links[] = {
        {"to a host file", "@/host/secret.txt"},
        {"to a host folder", "@/host"},
        {"to another member", "Real.txt"},
        {"dangling", "@/host/none.txt"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        fs::remove(package / "Library/secret.txt");
        std::string target = link.pointsTo;
        if (target.starts_with("@"))
            target = outside.string() + target.substr(1);
        fs::create_symlink(target, package / "Library/secret.txt");
        const std::string error = platform::installPackage(package, root).error();
        EXPECT_TRUE(error.starts_with("cannot install '/Library/secret.txt'")) << error;
        EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(fs::symlink_status(root / "Library/secret.txt")));
    }
}

// A sparse member is copied a piece at a time with its holes kept: the installed file is whole,
// of the same size, and takes no more room than the member's bytes.
TEST_F(PackageInstallerTest, ASparseMemberIsInstalledWholeAndSparse) {
    const fs::path package = outside / "package";
    const std::string member = "Library/Sparse.bin";
    writeHostFile(package / member, "start");
    const off_t size = off_t{2} << 30;
    {
        const int fd = ::open((package / member).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "end", 3, size - 3), 3);
        ::close(fd);
    }
    // Zeros written out, as an unpacked archive may hold a sparse file, become a hole too.
    writeHostFile(package / "Library/Zeros.bin", std::string(std::size_t{64} << 20, '\0'));
    ASSERT_EQ(platform::installPackage(package, root).error(), "");
    struct stat status = {};
    ASSERT_EQ(::stat((root / "Library/Zeros.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_size, off_t{64} << 20);
    EXPECT_LT(status.st_blocks * 512, off_t{16} << 20);
    ASSERT_EQ(::stat((root / member).c_str(), &status), 0);
    EXPECT_EQ(status.st_size, size);
    EXPECT_LT(status.st_blocks * 512, off_t{16} << 20);
    const int fd = ::open((root / member).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    char start[5] = {}, end[3] = {}, middle = 'x';
    EXPECT_EQ(::pread(fd, start, 5, 0), 5);
    EXPECT_EQ(::pread(fd, &middle, 1, size / 2), 1);
    EXPECT_EQ(::pread(fd, end, 3, size - 3), 3);
    ::close(fd);
    EXPECT_EQ(std::string(start, 5) + std::string(1, middle) + std::string(end, 3),
              std::string("start") + '\0' + "end");
}

// A member that cannot be written whole (here past a file-size limit, as a full disk would
// stop it) is refused by name, leaves the installed file as it was and no temporary beside it.
TEST_F(PackageInstallerTest, AMemberThatCannotBeWrittenWholeIsRefusedAndLeavesNoTemporary) {
    const fs::path package = outside / "package";
    const std::string member = "Library/Big.bin";
    writeHostFile(package / member, "old");
    ASSERT_EQ(platform::installPackage(package, root).error(), "");
    writeHostFile(package / member, std::string(std::size_t{4} << 20, 'b'));
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = std::size_t{1} << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const std::string error = platform::installPackage(package, root).error();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(error.starts_with("cannot install '/Library/Big.bin'")) << error;
    EXPECT_EQ(hostFileContents(root / member), "old");
    EXPECT_EQ(namesIn(root / "Library"), std::vector<std::string>{"Big.bin"});
}

TEST_F(PackageInstallerTest, ARootThatCannotBeMadeIsNamedInTheError) {
    writeHostFile(outside / "plain-file", "");
    auto error = platform::installPackage(outside / "package", outside / "plain-file/root").error();
    EXPECT_TRUE(
        error.starts_with("cannot make the device root " + (outside / "plain-file/root").string()))
        << error;
}

} // namespace

namespace {

struct BundleLoadCase {
    const char* executable; // nullptr: no CFBundleExecutable
    const char* file;       // what lies in the bundle under the name, nullptr for nothing
    const char* error;      // how the error's description starts
};

// A bundle that cannot load says why in the NSError it hands back, as the loaders print it.
TEST_F(DeviceRootTest, ABundleThatCannotLoadSaysWhyInItsError) {
    const BundleLoadCase cases[] = {
        {nullptr, nullptr, "CFBundleExecutable is missing or names a file outside the bundle"},
        {"../T", nullptr, "CFBundleExecutable is missing or names a file outside the bundle"},
        {"Missing", nullptr, "no executable /Library/Switches/T.bundle/Missing"},
        {"Broken", "no library", "cannot load /Library/Switches/T.bundle/Broken: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable ? c.executable : "(none)");
        const fs::path folder = root / "Library/Switches/T.bundle";
        fs::remove_all(folder);
        std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                           "<dict><key>CFBundleIdentifier</key><string>t</string>";
        if (c.executable)
            info +=
                std::string("<key>CFBundleExecutable</key><string>") + c.executable + "</string>";
        writeHostFile(folder / "Info.plist", info + "</dict></plist>\n");
        if (c.file)
            writeHostFile(folder / c.executable, c.file);
        auto bundle = NSBundle::bundleWithPath("/Library/Switches/T.bundle");
        ASSERT_NE(bundle, nullptr);
        EXPECT_FALSE(bundle->loadAndReturnError(nullptr));
        Ref<NSError> error;
        EXPECT_FALSE(bundle->loadAndReturnError(&error));
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->domain(), "NSCocoaErrorDomain");
        EXPECT_TRUE(error->localizedDescription().starts_with(c.error))
            << error->localizedDescription();
    }
}

TEST(NSErrorTest, WithoutADescriptionItNamesItsDomainAndCode) {
    auto error = NSError::errorWithDomainCodeUserInfo("NSCocoaErrorDomain", 4, nullptr);
    EXPECT_EQ(error->localizedDescription(),
              "The operation couldn't be completed. (NSCocoaErrorDomain error 4.)");
}

} // namespace
