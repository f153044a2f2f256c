#include <Device/Device.h>
#include <Device/DeviceProfile.h>
#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Device/PackageInstaller.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using platform::DeviceProfile;

fs::path makeTemporaryFolder(const char* stem) {
    std::string pattern = (fs::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        return {};
    return pattern;
}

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

// A fresh device root for each test, and a folder beside it that stands for the host outside.
class DeviceRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = makeTemporaryFolder("halvio-root");
        outside = makeTemporaryFolder("halvio-outside");
        ASSERT_FALSE(root.empty());
        ASSERT_FALSE(outside.empty());
        platform::Device::configure(root, DeviceProfile{});
        root = platform::FileLayer::root();
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(root, error);
        fs::remove_all(outside, error);
    }

    fs::path root;
    fs::path outside;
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

TEST_F(FileLayerTest, ParentStepsAreRefusedEvenWhenTheyWouldStayInside) {
    writeHostFile(outside / "secret", "outside");
    writeHostFile(root / "var/inside", "inside");
    const std::string escape = "/../" + outside.filename().string() + "/secret";
    for (const std::string& path :
         {escape, std::string("/var/../var/inside"), std::string("/..")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::FileLayer::hostPath(path), std::nullopt);
        EXPECT_EQ(platform::FileLayer::readFile(path), std::nullopt);
        EXPECT_FALSE(platform::FileLayer::fileExists(path));
        EXPECT_FALSE(platform::FileLayer::writeFileAtomically(path, "overwritten"));
        EXPECT_FALSE(platform::FileLayer::removeFile(path));
    }
    EXPECT_EQ(hostFileContents(outside / "secret"), "outside");
    EXPECT_EQ(hostFileContents(root / "var/inside"), "inside");
}

TEST_F(FileLayerTest, ALinkPointingOutOfTheRootIsRefused) {
    writeHostFile(outside / "secret", "outside");
    fs::create_directory_symlink(outside, root / "escape");
    fs::create_symlink(outside / "secret", root / "secret-link");
    for (const char* path : {"/escape/secret", "/secret-link", "/escape"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(platform::FileLayer::hostPath(path), std::nullopt);
        EXPECT_EQ(platform::FileLayer::readFile(path), std::nullopt);
        EXPECT_FALSE(platform::FileLayer::writeFileAtomically(path, "overwritten"));
    }
    EXPECT_FALSE(platform::FileLayer::writeFileAtomically("/escape/new", "planted"));
    EXPECT_EQ(hostFileContents(outside / "secret"), "outside");
    EXPECT_EQ(namesIn(outside), std::vector<std::string>{"secret"});
}

TEST_F(FileLayerTest, ALinkThatStaysInsideTheRootIsFollowed) {
    writeHostFile(root / "var/mobile/real.txt", "real");
    fs::create_directory_symlink(root / "var/mobile", root / "alias");
    EXPECT_EQ(platform::FileLayer::readFile("/alias/real.txt"), "real");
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
    EXPECT_FALSE(platform::FileLayer::writeFileAtomically("/var/folder", "bytes"));
    EXPECT_EQ(namesIn(root / "var"), std::vector<std::string>{"folder"});
    EXPECT_EQ(hostFileContents(root / "var/folder/kept"), "kept");
    // A folder that does not exist is not made.
    EXPECT_FALSE(platform::FileLayer::writeFileAtomically("/no/such/folder/file", "bytes"));
    EXPECT_FALSE(fs::exists(root / "no"));
}

// Each process adds one to a number in a file many times, reading and writing it under the lock;
// without the lock the two would lose each other's additions.
void addUnderLock(const char* path, int times) {
    for (int i = 0; i < times; ++i) {
        platform::FileLock lock(path);
        int value = std::stoi(platform::FileLayer::readFile(path).value_or("0"));
        platform::FileLayer::writeFileAtomically(path, std::to_string(value + 1));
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
    EXPECT_EQ(platform::FileLayer::readFile(path), std::to_string(2 * kTimes));
}

TEST_F(DeviceRootTest, ALockOnARefusedPathIsNotHeldAndMakesNothing) {
    platform::FileLock lock("/../" + outside.filename().string() + "/file");
    EXPECT_FALSE(lock.held());
    EXPECT_TRUE(fs::is_empty(outside));
    platform::FileLock good("/var-file");
    EXPECT_TRUE(good.held());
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
    EXPECT_EQ(platform::installPackage(package, root), "no package at " + package.string());
}

TEST_F(PackageInstallerTest, InstallsEverythingButTheControlFolderAndMakesThePreferencesFolder) {
    const fs::path package = outside / "package";
    writeHostFile(package / "DEBIAN/control", "Package: test\n");
    writeHostFile(package / "Library/MobileSubstrate/DynamicLibraries/T.plist", "filter");
    EXPECT_EQ(platform::installPackage(package, root), "");
    EXPECT_EQ(hostFileContents(root / "Library/MobileSubstrate/DynamicLibraries/T.plist"),
              "filter");
    EXPECT_FALSE(fs::exists(root / "DEBIAN"));
    EXPECT_TRUE(fs::is_directory(root / "var/mobile/Library/Preferences"));
}

TEST_F(PackageInstallerTest, ARootThatCannotBeMadeIsNamedInTheError) {
    writeHostFile(outside / "plain-file", "");
    auto error = platform::installPackage(outside / "package", outside / "plain-file/root");
    EXPECT_TRUE(
        error.starts_with("cannot make the device root " + (outside / "plain-file/root").string()))
        << error;
}

} // namespace
