#include <host/CrashReport.h>

#include <protocol/HostRequests.h>
#include <protocol/SocketSend.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <ctime>
#include <string_view>
#include <unistd.h>

namespace sim {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A halvio that never lets the process go (one that died meanwhile is not there to) does not
// keep it alive: it then takes its signal's course on its own.
constexpr time_t kLongestWait = 30;

int notified = -1;
struct sigaction previous[NSIG];
// The stack the handler runs on when the fault was the stack's own end.
alignas(std::max_align_t) char alternateStack[64 * 1024];

// Decimal digits of a number that is not negative, written backwards from the end.
char* digits(long number, char* end) {
    do {
        *--end = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    return end;
}

// The notice, made without allocating: {"crashed":{"signal":N,"thread":T}}
std::string_view notice(int signal, pid_t thread, char (&buffer)[96]) {
    constexpr std::string_view parts[] = {"{\"", "\":{\"signal\":", ",\"thread\":", "}}\n"};
    char number[24];
    std::size_t length = 0;
    auto put = [&](std::string_view text) {
        for (char c : text)
            buffer[length++] = c;
    };
    auto putNumber = [&](long value) {
        char* end = number + sizeof number;
        char* start = digits(value, end);
        put(std::string_view(start, static_cast<std::size_t>(end - start)));
    };
    put(parts[0]);
    put(kCrashNotice);
    put(parts[1]);
    putNumber(signal);
    put(parts[2]);
    putNumber(thread);
    put(parts[3]);
    return {buffer, length};
}

void waitToBeLetGo() {
    sigset_t release;
    sigemptyset(&release);
    sigaddset(&release, SIGCONT);
    const timespec limit = {kLongestWait, 0};
    while (sigtimedwait(&release, nullptr, &limit) < 0 && errno == EINTR) {
    }
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
    const int saved = errno;
    char buffer[96];
    if (sendAll(notified, notice(signal, ::gettid(), buffer)))
        waitToBeLetGo();
    ::sigaction(signal, &previous[signal], nullptr);
    // A fault comes again as the instruction runs again; a signal sent by a process (abort's
    // own) is sent again, to be taken as the handler returns.
    if (info->si_code <= 0)
        ::raise(signal);
    errno = saved;
}

// The process's alternate signal stack, unless it has one already (a sanitizer sets its own).
void provideAlternateStack() {
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
        return;
    stack_t ours = {};
    ours.ss_sp = alternateStack;
    ours.ss_size = sizeof alternateStack;
    ::sigaltstack(&ours, nullptr);
}

} // namespace

void reportCrashesTo(int descriptor) {
    notified = descriptor;
    provideAlternateStack();
    struct sigaction action = {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Blocked from the handler's start, so that halvio's release waits for it even if it comes
    // early.
    sigaddset(&action.sa_mask, SIGCONT);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, &previous[signal]);
}

} // namespace sim
