#pragma once

#include <serve/GuardedServer.h>

#include <Device/ErrorOr.h>

#include <filesystem>
#include <string>

namespace sim::serve {

// halvio show's server, for one trace or for a matrix's results folder. For a trace: the page in
// replay mode at / and the trace at /trace. For a results folder: its report at /, the page in
// replay mode at /view?trace=REL and the trace at /trace?name=REL, REL a trace of the folder
// named relative to it (one that leads out of it, or is no trace, is refused). It only reads:
// nothing of a trace drives a device, and each reader is sent the trace from its file a piece
// at a time, so readers at once hold no copy of it each. Like the live page's server it listens
// on the loopback address only and answers only requests the RequestGuard lets through.
class ReplayServer final {
  public:
    enum class Source { trace, results };

    ReplayServer(std::filesystem::path path, Source source);
    ~ReplayServer();
    ReplayServer(const ReplayServer&) = delete;
    ReplayServer& operator=(const ReplayServer&) = delete;

    // Binds 127.0.0.1 at the port (0: any free one), or says why it cannot.
    platform::ErrorOr<void> bind(int port) { return server_.bind(port); }
    int port() const { return server_.port(); }
    void serve();
    void stop();

    // Whether the file begins as a trace does (its first line a trace's header).
    static bool isTrace(const std::filesystem::path& file);

  private:
    void addResultsRoutes();
    // The trace of the results folder a request names, or nothing.
    std::optional<std::filesystem::path> namedTrace(const std::string& name) const;

    std::filesystem::path path_;
    Source source_;
    GuardedServer server_;
};

} // namespace sim::serve
