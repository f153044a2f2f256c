#pragma once

#include "ScriptFailure.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

namespace sim {

// One request from the device, answered with a result (or an error text) once the process's
// run loop has settled. Every answer carries the Darwin posts the process made meanwhile and
// the moment its next timer is due, and the addresses it opened. A handler that cannot answer
// throws a ScriptFailure, whose message the request fails with.
using Handler = std::function<nlohmann::json(const nlohmann::json& request)>;

// The descriptor a host speaks to halvio on. Standard output and error are the device's console:
// whatever a loaded library prints there is shown to the person driving the device, never taken
// for an answer.
inline constexpr int kProtocolDescriptor = 3;

class HostProtocol final {
  public:
    void on(const std::string& command, Handler handler) {
        handlers_[command] = std::move(handler);
    }
    // Serves requests on the descriptor until it closes or a "quit" request comes. No exception
    // leaves a request: the request fails with the exception's text, and the process serves on.
    int serve(int descriptor);

  private:
    nlohmann::json answer(const nlohmann::json& request);
    nlohmann::json run(const nlohmann::json& request);

    std::map<std::string, Handler> handlers_;
    std::vector<std::string> outbox_;
    std::vector<std::string> opened_;
};

} // namespace sim
