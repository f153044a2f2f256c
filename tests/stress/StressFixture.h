#pragma once

#include "springboard/OneCasePerProcess.h"
#include "support/DeviceRoot.h"

#include <Device/Device.h>
#include <Device/PackageInstaller.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A fresh device root with the package installed, shared by this test process and the child
// processes it forks; each child acts as one more process of the device.
class StressTest : public ::testing::Test {
  public:
    static constexpr const char* kSettingsFile =
        "/var/mobile/Library/Preferences/com.tovalde.halviopro.plist";
    static constexpr const char* kDomain = "com.tovalde.halviopro";

  protected:
    void SetUp() override {
        device.installPackage().configure().makeFolder("/var/mobile/Library/Preferences");
    }

    // The device's log as the processes left it.
    std::string deviceLog() const {
        std::ifstream log(root / "var/log/syslog");
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

    // In memory where the host has it: every write flushes its file, and thousands of flushes
    // to a disk would make the run wait on the disk rather than on the writers' contention.
    support::DeviceRoot device{"halvio-stress", support::DeviceRoot::scratchFolder()};
    const std::filesystem::path root = device.path();
};

// Runs the body in a child process, whose exit status is the body's result; the child never
// returns into the test framework.
inline pid_t forkChild(const std::function<int()>& body) {
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    return child;
}

// The exit status of a child, or -1 when it did not exit by itself.
inline int waitForChild(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// Whether the child ended within the time, without reaping it otherwise.
inline bool childEndsWithin(pid_t child, std::chrono::milliseconds time, int& status) {
    auto deadline = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// An object in memory shared with the children forked after its making.
template <class T> T* makeShared() {
    void* memory =
        ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : new (memory) T();
}
