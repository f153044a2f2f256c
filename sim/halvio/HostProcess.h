#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <sys/types.h>

namespace sim {

// One simulated process, a halvio-host child spoken to over a pair of pipes. When it dies its
// end of the pipes closes, and the device is told rather than left waiting.
class HostProcess final {
  public:
    HostProcess(std::string name, std::string executable, std::string role);
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    const std::string& name() const { return name_; }
    bool running() const { return pid_ > 0; }
    // How the process ended, once it has: "exited with status 1", "killed by signal 11".
    const std::string& ending() const { return ending_; }

    // Sends one request and waits for its answer; nothing when the process died meanwhile.
    std::optional<nlohmann::json> request(const nlohmann::json& message);
    void stop();

  private:
    void reap(bool wait);
    void recordEnding(int status);
    void release();

    std::string name_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    FILE* fromChild_ = nullptr;
    std::string ending_;
};

} // namespace sim
