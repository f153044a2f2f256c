/*
 * Runs halvio as a child process on a script in a temporary folder and gathers what it prints for
 * a test to examine. The constructor writes the script, forks and keeps the read ends of two
 * pipes; from then on output moves into the two texts only while waitForErrorLine or finish is
 * reading. Once finish has reaped the child, its process number is forgotten, so neither kill nor
 * the destructor can signal it again.
 */
#include "device/HalvioRun.h"

#include <script/ScriptLine.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

HalvioRun::HalvioRun(const std::string& linesAfterBoot, const std::vector<std::string>& options,
                     const std::vector<std::string>& runOptions) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "halvio-device-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return;
    folder_ = pattern;
    const std::string tweaks = "/Library/MobileSubstrate/DynamicLibraries/HalvioTestTweak";
    std::ofstream(folder_ / "test.halvio")
        << "file put " << tweaks << ".dylib " << sim::quoteScriptWord(HALVIO_TEST_TWEAK) << "\n"
        << "file put " << tweaks << ".plist " << sim::quoteScriptWord(HALVIO_TEST_TWEAK_FILTER)
        << "\n"
        << "boot\n"
        << linesAfterBoot;
    std::vector<std::string> arguments = {HALVIO};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("run");
    arguments.insert(arguments.end(), runOptions.begin(), runOptions.end());
    arguments.push_back("--root");
    arguments.push_back((folder_ / "root").string());
    arguments.push_back((folder_ / "test.halvio").string());
    // Close-on-exec keeps these descriptors out of halvio; the copies dup2 makes lack the flag and
    // survive as its standard output and error.
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        // execv finds the end of the arguments by this null.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    outPipe_ = out[0];
    errPipe_ = err[0];
}

HalvioRun::~HalvioRun() {
    if (pid_ > 0) {
        kill();
        finish();
    }
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
}

// One read of whichever pipe has something; false once both have ended.
bool HalvioRun::readSome() {
    // poll skips a negative descriptor and leaves its revents 0, so a pipe that has ended needs no
    // special case below.
    pollfd ready[] = {{outPipe_, POLLIN, 0}, {errPipe_, POLLIN, 0}};
    if (outPipe_ < 0 && errPipe_ < 0)
        return false;
    // Counts as progress, so that callers try again after an interrupted poll.
    if (::poll(ready, 2, -1) < 0)
        return true;
    int* pipes[] = {&outPipe_, &errPipe_};
    std::string* texts[] = {&out_, &err_};
    for (int i = 0; i < 2; ++i) {
        if (ready[i].revents == 0)
            continue;
        char buffer[4096];
        ssize_t count = ::read(*pipes[i], buffer, sizeof buffer);
        if (count > 0) {
            texts[i]->append(buffer, static_cast<std::size_t>(count));
        } else {
            ::close(*pipes[i]);
            *pipes[i] = -1;
        }
    }
    return true;
}

std::optional<std::string> HalvioRun::waitForErrorLine(const std::string& start) {
    for (;;) {
        // Searches from the beginning each time, since earlier reads may already have brought the
        // line; asking twice for one start gives the same line.
        auto at = err_.find(start);
        auto end = at == std::string::npos ? at : err_.find('\n', at);
        if (end != std::string::npos)
            return err_.substr(at + start.size(), end - at - start.size());
        if (!readSome())
            return std::nullopt;
    }
}

void HalvioRun::kill() {
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

int HalvioRun::finish() {
    // Draining comes before waitpid: a child blocked on a full pipe would never exit.
    while (readSome()) {
    }
    int status = 0;
    if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_)
        return -1;
    pid_ = -1;
    // A run ended by SIGKILL gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string HalvioRun::deviceLog() const {
    std::ifstream log(folder_ / "root/var/log/syslog");
    std::ostringstream text;
    text << log.rdbuf();
    return text.str();
}

bool processEnds(pid_t pid) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(30);
    for (;;) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            return true;
        // The state follows the command name in parentheses, which may itself hold spaces.
        auto state = line.find(") ");
        // In "42 (my app) Z 1" the match is at 10, so the state is at 12.
        if (state != std::string::npos && line[state + 2] == 'Z')
            return true;
        if (steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(20));
    }
}
