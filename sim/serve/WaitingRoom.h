#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim::serve {

// Connections whose request has not all of its head yet wait here, on one thread that polls them
// all, instead of each holding a thread of the server: hundreds that send nothing, or their head
// a byte at a time, leave the page's own requests answered at once. A connection leaves with the
// bytes read so far once its head has ended (or grown to kHeadLimit, which the server then
// refuses), to be read on and answered; at its deadline, or when it closes before its head has
// ended, it is closed. When the room is full, the connection that has waited longest is closed
// to make room.
class WaitingRoom final {
  public:
    using Clock = std::chrono::steady_clock;
    using Ready = std::function<void(int socket, std::string read, Clock::time_point deadline)>;
    static constexpr std::size_t kHeadLimit = 64 * 1024;

    WaitingRoom(std::size_t capacity, Ready ready);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    void enter(int socket, Clock::time_point deadline);
    // Every connection still waiting is closed, and none leaves the room after it returns.
    void stop();
    // How many connections it holds at most: what the process may open, less some for the rest.
    static std::size_t capacityOfThisProcess();

  private:
    struct Waiting {
        int socket;
        Clock::time_point deadline;
        std::string read;
    };

    void run();
    void takeArrivals(std::vector<Waiting>& waiting);
    // Reads what has come; true when the connection leaves the room, handed on or closed.
    bool readFrom(Waiting& connection);

    std::size_t capacity_;
    Ready ready_;
    std::mutex mutex_;
    std::vector<Waiting> arrived_; // entered since the room's thread last looked
    bool stopping_ = false;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace sim::serve
