// The server's waiting room: a connection leaves it with its head once the head has ended, is
// closed at its deadline or when it goes, and the one that waited longest makes room.
#include <serve/WaitingRoom.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using sim::serve::WaitingRoom;
using namespace std::chrono_literals;

// The client's end of a connection whose server's end waits in the room.
class Client {
  public:
    explicit Client(WaitingRoom& room, WaitingRoom::Clock::duration wait = 1h) {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        end_ = ends[0];
        room.enter(ends[1], WaitingRoom::Clock::now() + wait);
    }
    ~Client() { ::close(end_); }

    void send(const std::string& text) {
        EXPECT_EQ(::write(end_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Whether the room closed the server's end, waiting for it up to a generous while.
    bool closedWithin(std::chrono::milliseconds wait) {
        pollfd ready{end_, POLLIN, 0};
        char byte;
        return ::poll(&ready, 1, static_cast<int>(wait.count())) == 1 &&
               ::recv(end_, &byte, 1, MSG_DONTWAIT) == 0;
    }
    bool open() {
        char byte;
        return ::recv(end_, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    }

  private:
    int end_ = -1;
};

// What left the room, as it left.
struct Left {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> heads;

    WaitingRoom::Ready ready() {
        return [this](int socket, std::string read, WaitingRoom::Clock::time_point) {
            ::close(socket);
            std::lock_guard lock(mutex);
            heads.push_back(std::move(read));
            changed.notify_all();
        };
    }
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 60s, [&] { return heads.size() >= count; });
    }
};

TEST(WaitingRoomTest, AConnectionLeavesWithItsHeadOnceTheHeadHasEnded) {
    Left left;
    WaitingRoom room(16, left.ready());
    Client idle(room), slow(room), whole(room), bare(room);
    slow.send("GET /state HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    whole.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nbody");
    ASSERT_TRUE(left.waitFor(1));
    bare.send("GET / HTTP/1.0\n\n");
    ASSERT_TRUE(left.waitFor(2));
    std::lock_guard lock(left.mutex);
    EXPECT_EQ(left.heads, (std::vector<std::string>{"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nbody",
                                                    "GET / HTTP/1.0\n\n"}));
    EXPECT_TRUE(idle.open());
    EXPECT_TRUE(slow.open());
}

TEST(WaitingRoomTest, AConnectionIsClosedAtItsDeadlineOrWhenItGoesAndTheOldestMakesRoom) {
    Left left;
    WaitingRoom room(2, left.ready());
    Client late(room, 100ms);
    EXPECT_TRUE(late.closedWithin(60s));
    auto oldest = std::make_unique<Client>(room), older = std::make_unique<Client>(room);
    Client newest(room);
    EXPECT_TRUE(oldest->closedWithin(60s));
    EXPECT_TRUE(older->open());
    EXPECT_TRUE(newest.open());
    // One that goes before its head has ended leaves nothing to answer.
    older.reset();
    newest.send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(left.waitFor(1));
    std::lock_guard lock(left.mutex);
    EXPECT_EQ(left.heads.size(), 1u);
}

TEST(WaitingRoomTest, AHeadThatDoesNotEndLeavesAtItsLimitForTheServerToRefuse) {
    Left left;
    WaitingRoom room(16, left.ready());
    Client endless(room);
    std::thread sender([&] {
        for (std::size_t sent = 0; sent < WaitingRoom::kHeadLimit; sent += 4096)
            endless.send(std::string(4096, 'x'));
    });
    ASSERT_TRUE(left.waitFor(1));
    sender.join();
    std::lock_guard lock(left.mutex);
    EXPECT_EQ(left.heads.front().size(), WaitingRoom::kHeadLimit);
}

} // namespace
