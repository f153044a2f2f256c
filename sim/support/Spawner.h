#pragma once

#include <Device/ErrorOr.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace sim {

// How a child process ended: its exit code, or the signal that ended it.
struct ChildStatus {
    std::optional<int> exitCode = std::nullopt; // none when a signal ended it
    int signal = 0;

    // From the status waitpid gives.
    static ChildStatus fromWait(int status);
    // "exited with status 1", "killed by signal 11".
    std::string text() const;
    // The exit code, or 128 + the signal, as a shell gives it.
    int shellCode() const;
};

// Where each of a child's descriptors comes from: its standard input, output and error, and any
// others at the numbers it finds them at.
struct ChildDescriptors {
    static constexpr int kNull = -1;    // /dev/null
    static constexpr int kInherit = -2; // the parent's own
    static constexpr int kPipe = -3;    // a pipe read by Spawner::run
    static constexpr int kOutput = -4;  // standard error only: the same as standard output

    int input = kNull;
    int output = kInherit;
    int error = kInherit;
    std::vector<std::pair<int, int>> more = {}; // {the child's number, the parent's descriptor}

    // Puts them in place in the calling process, a child just forked: every source is first
    // copied above the numbers it goes to, so that none is overwritten before it is placed,
    // whichever numbers they happen to have. Every other descriptor is then closed on exec, so
    // that none the parent opened without it leaks into the program. Only calls that are safe
    // between a fork and an exec; false when one cannot be placed.
    bool place() const;
};

// The one way halvio starts a child process: the hosts, a matrix's rows, the package's
// unpacking, watch's builds and runs, gcov. The child dies with the thread that started it
// (the parent-death signal), even when halvio is killed while it is blocked; its descriptors
// are only those it is given; how it ended is told as an exit code or a signal.
class Spawner final {
  public:
    using Clock = std::chrono::steady_clock;

    struct Spec {
        std::vector<std::string> arguments; // the program first
        bool searchPath = false;            // the program looked for on PATH
        ChildDescriptors descriptors = {};
        // Printed on the child's standard error when its program cannot be run; it then exits
        // with 127, as a shell's child does.
        std::string cannotRun = {};
    };

    struct Started {
        pid_t pid = -1;
        int execError = 0; // the errno of an exec that failed; the child then exits with 127
    };

    // Forks and runs the program; an error, in the system's words, when it could not fork. No
    // descriptor may be kPipe here.
    static platform::ErrorOr<Started> start(const Spec& spec);

    // The child's side of a fork, up to an exec (or, in a fork server, up to serving): it dies
    // with the parent given, which must still be its parent, and takes its descriptors. False
    // when either fails. Only calls that are safe between a fork and an exec.
    static bool becomeChild(const ChildDescriptors& descriptors, pid_t parent);

    // How a run to its end goes.
    struct Run {
        // What the child writes on a piped standard output (1) or error (2), as it comes.
        std::function<void(int stream, std::string_view bytes)> onOutput = {};
        // Once it is past, the child is told to stop (SIGTERM) and killed when it has not
        // stopped by the end of the grace.
        std::optional<Clock::time_point> deadline = std::nullopt;
        std::chrono::milliseconds grace = {};
        // A descriptor that, once readable, tells the child to stop (SIGTERM); it is then
        // waited for to its end.
        int stop = -1;
        // Called with the child's pid as soon as it runs, before anything is waited for.
        std::function<void(pid_t)> onStart = {};
    };

    struct Ending {
        ChildStatus status = {};
        int execError = 0;
        bool overTime = false; // killed at the end of its grace, past the deadline
        bool stopped = false;  // told to stop through Run::stop
    };

    // Starts the program and waits for its end, reading its pipes meanwhile; an error, in the
    // system's words, when it could not start.
    static platform::ErrorOr<Ending> run(const Spec& spec, const Run& how);
};

} // namespace sim
