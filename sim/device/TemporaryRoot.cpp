#include "TemporaryRoot.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The handler may only write: the watcher does the rest outside the signal.
int wakeFd[2] = {-1, -1};

void onSignal(int signal) {
    unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] auto written = ::write(wakeFd[1], &number, 1);
}

} // namespace

TemporaryRoot::TemporaryRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvio-XXXXXX").string();
    if (!::mkdtemp(pattern.data()) || ::pipe2(wakeFd, O_CLOEXEC) != 0)
        return;
    path_ = pattern;
    watcher_ = std::thread([this] { watchSignals(); });
    for (int signal : kSignals)
        std::signal(signal, onSignal);
}

TemporaryRoot::~TemporaryRoot() {
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    if (watcher_.joinable()) {
        ::close(wakeFd[1]);
        watcher_.join();
        ::close(wakeFd[0]);
    }
    std::error_code error;
    if (!path_.empty())
        std::filesystem::remove_all(path_, error);
}

void TemporaryRoot::watchSignals() {
    unsigned char signal = 0;
    if (::read(wakeFd[0], &signal, 1) != 1)
        return; // the run ended on its own
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    ::_exit(128 + signal);
}

} // namespace sim
