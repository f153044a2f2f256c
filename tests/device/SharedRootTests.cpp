// Device roots that outlive a run: a second run on a root that a first run uses, and a root that
// has been installed and is then made read-only.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A user who owns nothing of the root, for running halvio where permissions apply.
constexpr uid_t kNobody = 65534;

// halvio reading its commands from a pipe, as a program drives it, on the given root.
class Session final {
  public:
    explicit Session(const fs::path& root, bool asNobody = false) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], STDIN_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(out[1], STDERR_FILENO);
            if (asNobody &&
                (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
                ::_exit(126);
            const std::string rootText = root.string();
            ::execl(HALVIO, HALVIO, "--root", rootText.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        in_ = in[1];
        out_ = out[0];
    }
    ~Session() {
        if (in_ >= 0)
            ::close(in_);
        finish();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void send(const std::string& lines) {
        for (std::string_view left = lines; !left.empty();) {
            const ssize_t written = ::write(in_, left.data(), left.size());
            if (written <= 0)
                return;
            left.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    // Reads until the text has been printed; false when halvio ended first.
    bool waitFor(const std::string& text) {
        while (printed_.find(text) == std::string::npos)
            if (!readSome())
                return false;
        return true;
    }

    // Ends the commands and waits for halvio: its exit code, or 128 and the signal.
    int finish() {
        if (in_ >= 0) {
            ::close(in_);
            in_ = -1;
        }
        while (readSome()) {
        }
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_)
            return exit_;
        pid_ = -1;
        exit_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return exit_;
    }

    const std::string& printed() const { return printed_; }

  private:
    bool readSome() {
        if (out_ < 0)
            return false;
        pollfd ready = {out_, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0)
            return errno == EINTR;
        char buffer[4096];
        const ssize_t count = ::read(out_, buffer, sizeof buffer);
        if (count <= 0) {
            ::close(out_);
            out_ = -1;
            return false;
        }
        printed_.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    int exit_ = -1;
    std::string printed_;
};

class SharedRootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "halvio-shared-root-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Open to every user, so that halvio run as another one reaches the root.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        root = folder / "root";
    }
    void TearDown() override {
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(folder, error))
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, error);
        fs::remove_all(folder, error);
    }

    fs::path folder;
    fs::path root;
};

const char* kUse = "activator send com.tovalde.halviopro\n"
                   "touch down 100 300\ntouch move 100 200\ntouch up\n"
                   "switch set off\nswitch set on\n";

// A second run booting on a root that a first run is using leaves the first run's processes
// whole, even where the second has a changed library to install: both finish cleanly.
TEST_F(SharedRootTest, TwoRunsOnOneRootBothFinish) {
    Session first(root);
    first.send("boot\nsay first booted\n");
    ASSERT_TRUE(first.waitFor("first booted\n")) << first.printed();
    // A library the first run has loaded now differs from the package's, so the second boot
    // installs it again.
    const fs::path library = root / "Library/MobileSubstrate/DynamicLibraries/HalvioPro2.dylib";
    ASSERT_TRUE(fs::exists(library));
    std::ofstream(library, std::ios::app) << '\0';
    Session second(root);
    second.send("boot\nsay second booted\n");
    ASSERT_TRUE(second.waitFor("second booted\n")) << second.printed();
    for (Session* session : {&first, &second})
        session->send(std::string(kUse) + "state processes\n");
    EXPECT_EQ(first.finish(), 0) << first.printed();
    EXPECT_EQ(second.finish(), 0) << second.printed();
    for (Session* session : {&first, &second}) {
        EXPECT_EQ(session->printed().find("died"), std::string::npos) << session->printed();
        EXPECT_NE(session->printed().find("\"SpringBoard\": \"running\""), std::string::npos)
            << session->printed();
    }
}

// A root installed by an earlier run, and unchanged since, boots and runs with nothing of it
// writable: the boot installs only what differs.
TEST_F(SharedRootTest, AnInstalledRootBootsReadOnly) {
    {
        Session install(root);
        install.send("boot\n");
        ASSERT_EQ(install.finish(), 0) << install.printed();
    }
    const auto notWritable =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(root, notWritable, fs::perm_options::remove);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_symlink())
            fs::permissions(entry.path(), notWritable, fs::perm_options::remove);
    // Permissions bind everyone but the superuser; a test run as root runs halvio as nobody.
    Session readOnly(root, ::geteuid() == 0);
    readOnly.send(std::string("boot\n") + kUse + "state processes\n");
    EXPECT_EQ(readOnly.finish(), 0) << readOnly.printed();
    EXPECT_NE(readOnly.printed().find("\"SpringBoard\": \"running\""), std::string::npos)
        << readOnly.printed();
    EXPECT_EQ(readOnly.printed().find("died"), std::string::npos) << readOnly.printed();
}

} // namespace
