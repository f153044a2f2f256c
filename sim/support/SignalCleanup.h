#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

namespace sim {

// What a run of halvio leaves on the machine is cleared away when SIGTERM or SIGINT ends it. A
// thread of its own waits for the signal, then runs the last words (a trace's ending), stops the
// processes halvio started and waits until they are gone (so that none writes into a folder as
// it goes), removes the temporary folders, and ends halvio with 128 + the signal. Each of these
// is registered by an Entry for as long as it lives.
class SignalCleanup final {
  public:
    // One registration, undone as it goes.
    class Entry final {
      public:
        Entry() = default;
        ~Entry();
        Entry(Entry&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
        Entry& operator=(Entry&& other) noexcept;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

      private:
        friend class SignalCleanup;
        explicit Entry(int id) : id_(id) {}

        int id_ = 0;
    };

    // Makes sure the signals are watched; every registration does too. Called first thing, so
    // that a signal that comes while a folder is being made finds the watch in place.
    static void watch();
    // A folder removed with all it holds.
    static Entry removeFolder(std::filesystem::path folder);
    // A process halvio started: killed at once, or, with a grace, told SIGTERM and killed only
    // once the grace is over (another halvio, which clears away what it left itself).
    static Entry stopProcess(pid_t pid, std::chrono::milliseconds grace = {});
    // Run first, with the signal, from the watching thread.
    static Entry sayLast(std::function<void(int signal)> words);
};

} // namespace sim
