#include <serve/ReplayServer.h>

#include <assets/PageAssets.h>
#include <matrix/MatrixPage.h>

#include <trace/TraceFormat.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sim::serve {
namespace {

namespace fs = std::filesystem;

// How much of a file a reader is sent at a time.
constexpr std::size_t kPiece = 64 * 1024;
constexpr const char* kReport = "report.html";

// What the server's own files may load: nothing but its own files.
constexpr const char* kPagePolicy = "default-src 'self'";

void pageHeaders(httplib::Response& response, const std::string& policy = kPagePolicy) {
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Content-Security-Policy", policy + "; frame-ancestors 'none'");
}

// The live page, told to play a trace instead of following a device.
std::string replayPage(std::string_view page) {
    std::string text(page);
    const std::string body = "<body>";
    if (auto at = text.find(body); at != std::string::npos)
        text.replace(at, body.size(), "<body data-mode=\"replay\">");
    return text;
}

// An open file, closed when the last reader of it is done.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd;
};

// The file as the answer, read a piece at a time as the reader takes it into the one buffer the
// answer keeps, so that a reader holds a piece of it and not the whole, nor every piece it was
// sent (an allocator may keep what is freed); false when it cannot be opened.
bool sendFile(httplib::Response& response, const fs::path& file, const char* type,
              const std::string& policy = kPagePolicy) {
    auto open = std::make_shared<OpenFile>(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status = {};
    if (open->fd < 0 || ::fstat(open->fd, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    pageHeaders(response, policy);
    const auto size = static_cast<std::size_t>(status.st_size);
    auto piece = std::make_shared<std::vector<char>>(std::min(size, kPiece));
    auto readPiece = [open, piece](std::size_t offset, std::size_t length,
                                   httplib::DataSink& sink) {
        ssize_t got;
        do
            got = ::pread(open->fd, piece->data(), std::min(length, piece->size()),
                          static_cast<off_t>(offset));
        while (got < 0 && errno == EINTR);
        // A file cut short since it was opened ends the answer there.
        return got > 0 && sink.write(piece->data(), static_cast<std::size_t>(got));
    };
    response.set_content_provider(size, type, readPiece);
    return true;
}

void sendAsset(std::string_view path, httplib::Response& response) {
    const PageAsset* asset = findPageAsset(path);
    if (!asset)
        return GuardedServer::refuse(response, 404, "no such page");
    pageHeaders(response);
    response.set_content(asset->path == "/index.html" ? replayPage(asset->body)
                                                      : std::string(asset->body),
                         std::string(asset->type));
}

bool within(const fs::path& folder, const fs::path& file) {
    auto [left, right] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return left == folder.end();
}

} // namespace

ReplayServer::ReplayServer(fs::path path, Source source)
    : path_(std::move(path)), source_(source), server_([](const httplib::Request& request) {
          return request.method == "GET" || request.method == "HEAD"
                     ? std::nullopt
                     : std::optional<RequestGuard::Refusal>(
                           {405, "a trace is only looked at (GET)"});
      }) {
    auto& routes = server_.routes();
    routes.set_payload_max_length(0);
    if (source_ == Source::results)
        addResultsRoutes();
    else
        routes.Get("/trace", [this](const httplib::Request&, httplib::Response& response) {
            if (!sendFile(response, path_, "application/x-ndjson"))
                GuardedServer::refuse(response, 404, "the trace " + path_.string() + " is gone");
        });
    routes.Get(".*", [](const httplib::Request& request, httplib::Response& response) {
        sendAsset(request.path, response);
    });
}

void ReplayServer::addResultsRoutes() {
    auto& routes = server_.routes();
    // The report runs its own inline style and script, which its policy names by their digests;
    // the same policy sent with it lets them run here too, and nothing else.
    routes.Get("/", [this](const httplib::Request&, httplib::Response& response) {
        if (!sendFile(response, path_ / kReport, "text/html; charset=utf-8", MatrixPage::policy()))
            GuardedServer::refuse(response, 404,
                                  "the results folder holds no " + std::string(kReport));
    });
    routes.Get("/view", [](const httplib::Request&, httplib::Response& response) {
        sendAsset("/", response);
    });
    routes.Get("/trace", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.get_param_value("name");
        auto trace = namedTrace(name);
        if (!trace || !sendFile(response, *trace, "application/x-ndjson"))
            GuardedServer::refuse(response, 404,
                                  "the results folder holds no trace named '" + name + "'");
    });
}

std::optional<fs::path> ReplayServer::namedTrace(const std::string& name) const {
    const fs::path relative(name);
    if (name.empty() || relative.is_absolute() ||
        std::find(relative.begin(), relative.end(), "..") != relative.end())
        return std::nullopt;
    std::error_code error;
    const auto folder = fs::canonical(path_, error);
    const auto file = fs::canonical(path_ / relative, error);
    if (error || !within(folder, file) || !isTrace(file))
        return std::nullopt;
    return file;
}

bool ReplayServer::isTrace(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string first;
    if (!in || !std::getline(in, first))
        return false;
    auto header = nlohmann::json::parse(first, nullptr, false);
    return trace::isHeader(header);
}

ReplayServer::~ReplayServer() = default;

void ReplayServer::serve() {
    server_.serve();
}

void ReplayServer::stop() {
    server_.stop();
}

} // namespace sim::serve
