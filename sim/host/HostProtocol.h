#pragma once

#include <protocol/HostRequests.h>
#include <script/LineError.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

namespace sim {

// One request from the device, answered with a result (or an error text) once the process's
// run loop has settled: a reply (request::Reply), which carries the Darwin posts the process
// made meanwhile, the moment its next timer is due, and the addresses it opened. A handler
// answers with its request's answer type; one that cannot answer gives back an error, whose
// message the request fails with.
using Handler = std::function<LineResult<nlohmann::json>(const nlohmann::json& request)>;

class HostProtocol final {
  public:
    // Serves one request of the table, read into its struct; a request that does not read
    // (a field missing, of the wrong type, or one it has not) fails as a bad request.
    template <request::HostRequest Request, typename Serve> void on(Serve serve) {
        static_assert(!std::is_same_v<Request, request::Quit>, "quit ends the serving");
        using Served = std::invoke_result_t<Serve&, const Request&>;
        static_assert(std::is_same_v<Served, typename Request::Answer> ||
                          std::is_same_v<Served, LineResult<typename Request::Answer>>,
                      "a request is served with its answer type, or the error in its place");
        handlers_[Request::name] =
            [serve = std::move(serve)](const nlohmann::json& json) -> LineResult<nlohmann::json> {
            auto request = request::decode<Request>(json);
            if (!request)
                return LineError::device("bad request: " + request.error());
            LineResult<typename Request::Answer> answer = serve(*request);
            if (!answer)
                return answer.releaseError();
            return request::encodeAnswer<Request>(answer.releaseValue());
        };
    }
    // Serves requests on the descriptor until it closes or a "quit" request comes. No exception
    // the extension throws leaves a request: the request fails with the exception's text, and
    // the process serves on.
    int serve(int descriptor);

  private:
    request::Reply answer(const nlohmann::json& request);
    LineResult<nlohmann::json> run(const nlohmann::json& request);

    std::map<std::string, Handler> handlers_;
    std::vector<std::string> outbox_;
    std::vector<std::string> opened_;
};

} // namespace sim
