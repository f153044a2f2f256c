/*
 * Runs a child process and talks to it over two pipes, one JSON object a line each way. request()
 * writes a message and blocks until the answer line comes. When that exchange fails, reap()
 * collects the child, recordEnding() puts its end into words and release() closes the pipes. The
 * destructor goes through stop(), which does nothing once the process has been released.
 */
#include "HostProcess.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim {

HostProcess::HostProcess(std::string name, std::string executable, std::string role)
    : name_(std::move(name)) {
    int down[2], up[2];
    // The pipe ends close on exec, while the copies dup2() makes on standard input and output stay
    // open in the new program.
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) {
        ending_ = std::string("could not start: ") + std::strerror(errno);
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(down[0], STDIN_FILENO);
        ::dup2(up[1], STDOUT_FILENO);
        ::execl(executable.c_str(), executable.c_str(), role.c_str(), nullptr);
        // Reached only when execl() failed; the parent then sees "exited with status 127".
        std::perror(executable.c_str());
        ::_exit(127);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    fromChild_ = ::fdopen(up[0], "r");
    if (pid_ < 0)
        ending_ = std::string("could not start: ") + std::strerror(errno);
}

HostProcess::~HostProcess() {
    stop();
}

std::optional<nlohmann::json> HostProcess::request(const nlohmann::json& message) {
    if (!running())
        return std::nullopt;
    // dump() escapes line breaks inside strings, so the one added here ends the message.
    std::string line = message.dump() + "\n";
    // A dead reader must not take the device down with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    bool sent = ::write(toChild_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    char* answer = nullptr;
    size_t capacity = 0;
    bool read = sent && ::getline(&answer, &capacity, fromChild_) > 0;
    std::optional<nlohmann::json> reply;
    // With exceptions off, text that is no JSON gives a discarded value, tested below.
    if (read)
        reply = nlohmann::json::parse(answer, nullptr, false);
    std::free(answer);
    if (!reply || reply->is_discarded()) {
        reap(true);
        return std::nullopt;
    }
    return reply;
}

void HostProcess::reap(bool wait) {
    if (pid_ <= 0)
        return;
    int status = 0;
    if (::waitpid(pid_, &status, wait ? 0 : WNOHANG) == pid_)
        recordEnding(status);
    release();
}

void HostProcess::recordEnding(int status) {
    if (WIFSIGNALED(status))
        ending_ = "killed by signal " + std::to_string(WTERMSIG(status));
    else
        ending_ = "exited with status " + std::to_string(WEXITSTATUS(status));
}

// Setting pid_ to -1 makes a later reap() return at once, so nothing is closed twice.
void HostProcess::release() {
    pid_ = -1;
    ::close(toChild_);
    std::fclose(fromChild_);
    toChild_ = -1;
    fromChild_ = nullptr;
}

// Asks the process to quit, so that it ends as a process does (and a leak checker in it gets
// to run); one that has not ended within two seconds is killed.
void HostProcess::stop() {
    if (!running())
        return;
    static const std::string quit = "{\"cmd\":\"quit\"}\n";
    std::signal(SIGPIPE, SIG_IGN);
    if (::write(toChild_, quit.data(), quit.size()) == static_cast<ssize_t>(quit.size())) {
        // 200 rounds of 10 ms make the two seconds.
        for (int waited = 0; waited < 200; ++waited) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                recordEnding(status);
                release();
                return;
            }
            ::usleep(10000);
        }
    }
    ::kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait is for an end already on its way.
    reap(true);
}

} // namespace sim
