/*
 * Decides from the path itself whether to serve a results folder or a single trace, and checks
 * that it can be shown before a server is made. The server then blocks here until it is stopped.
 */
#include <serve/Show.h>

#include <serve/ReplayServer.h>

#include <csignal>
#include <filesystem>
#include <iostream>

namespace sim::serve {

int show(const ShowOptions& options) {
    std::signal(SIGPIPE, SIG_IGN);
    std::error_code error;
    // With an error code a missing path does not throw: it counts as no folder, goes on to the
    // trace check and is refused there.
    const bool folder = std::filesystem::is_directory(options.path, error);
    if (folder && !std::filesystem::is_regular_file(options.path + "/report.html", error)) {
        std::cerr << "halvio: " << options.path
                  << " holds no report (halvio matrix --output DIR writes one)\n";
        return 2;
    }
    if (!folder && !ReplayServer::isTrace(options.path)) {
        std::cerr << "halvio: " << options.path
                  << " is no trace that can be read (halvio run --trace FILE writes one)\n";
        return 2;
    }
    ReplayServer server(options.path,
                        folder ? ReplayServer::Source::results : ReplayServer::Source::trace);
    if (auto bound = server.bind(options.port); !bound) {
        std::cerr << "halvio: " << bound.error() << "\n";
        return 2;
    }
    std::cout << "halvio show: the " << (folder ? "report" : "trace's page")
              << " is at http://127.0.0.1:" << server.port() << "/ (Ctrl-C ends it)" << std::endl;
    server.serve();
    return 0;
}

} // namespace sim::serve
