#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

namespace sim {

// One request from the device, answered with a result (or an error text) once the process's
// run loop has settled. Every answer carries the Darwin posts the process made meanwhile and
// the moment its next timer is due, and the addresses it opened.
using Handler = std::function<nlohmann::json(const nlohmann::json& request)>;

struct HostError {
    std::string message;
};

class HostProtocol final {
  public:
    void on(const std::string& command, Handler handler) {
        handlers_[command] = std::move(handler);
    }
    // Serves requests from standard input until it closes or a "quit" request comes.
    int serve();

  private:
    nlohmann::json answer(const nlohmann::json& request);

    std::map<std::string, Handler> handlers_;
    std::vector<std::string> outbox_;
    std::vector<std::string> opened_;
};

} // namespace sim
