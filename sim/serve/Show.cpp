#include "Show.h"

#include "ReplayServer.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>

namespace sim::serve {
namespace {

// The trace's text, once its first line shows it is one.
std::optional<std::string> readTrace(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first))
        return std::nullopt;
    auto header = nlohmann::json::parse(first, nullptr, false);
    if (!header.is_object() || !header.contains("halvioTrace"))
        return std::nullopt;
    return first + "\n" + std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

int show(const ShowOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    auto trace = readTrace(options.trace);
    if (!trace) {
        std::cerr << "halvio: " << options.trace
                  << " is no trace that can be read (halvio run --trace FILE writes one)\n";
        return 2;
    }
    ReplayServer server(std::move(*trace));
    if (auto bound = server.bind(options.port); !bound) {
        std::cerr << "halvio: " << bound.error() << "\n";
        return 2;
    }
    std::cout << "halvio show: the trace's page is at http://127.0.0.1:" << server.port()
              << "/ (Ctrl-C ends it)" << std::endl;
    server.serve();
    return 0;
}

} // namespace sim::serve
