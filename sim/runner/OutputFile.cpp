/*
 * Writes files in two ways. create opens the path itself and hands out a stream over the
 * descriptor, whose failures are gathered and reported by close. writeWhole builds the text in a
 * temporary file beside the target and renames it into place, removing the temporary if a step
 * after its making fails.
 */
#include <runner/OutputFile.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr const char* kLinkThere = "a symbolic link stands there, and halvio writes through none";

// What stands at the path that a file must not be written through or over.
platform::ErrorOr<void> nothingInTheWay(const std::filesystem::path& path) {
    struct stat status = {};
    // lstat looks at a link itself, where stat would follow it. A path it cannot examine counts as
    // free; a real obstacle then shows up when the temporary is made or renamed.
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    if (S_ISLNK(status.st_mode))
        return platform::Error{kLinkThere};
    if (S_ISDIR(status.st_mode))
        return platform::Error{"a folder is there"};
    return {};
}

bool writeAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(descriptor, text.data(), text.size());
        // A signal may interrupt the write before any byte is taken, so that case is tried again.
        // A count of 0 is a failure, or the loop could spin for ever.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        // A write may take only part: of 10 bytes with 4 taken, the next round offers the
        // remaining 6.
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace

platform::ErrorOr<std::unique_ptr<OutputFile>>
OutputFile::create(const std::filesystem::path& path) {
    // Not blocking at the open, so that a FIFO with no reader is an error rather than a wait.
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return platform::Error{errno == EISDIR ? "a folder is there" : std::strerror(errno)};
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return std::unique_ptr<OutputFile>(new OutputFile(descriptor));
}

OutputFile::OutputFile(int descriptor)
    : descriptor_(descriptor), output_(descriptor), stream_(&output_) {}

OutputFile::~OutputFile() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

platform::ErrorOr<void> OutputFile::close() {
    stream_.flush();
    std::string failure = output_.writeOut() ? "" : output_.failure();
    if (descriptor_ >= 0 && ::close(descriptor_) != 0 && failure.empty())
        failure = std::strerror(errno);
    // The destructor closes whatever is not negative, so the descriptor is given up here even when
    // its close failed; a second close could hit a number reused elsewhere.
    descriptor_ = -1;
    if (!failure.empty())
        return platform::Error{failure};
    return {};
}

platform::ErrorOr<void> OutputFile::writeWhole(const std::filesystem::path& path,
                                               std::string_view text) {
    TRY(nothingInTheWay(path));
    const auto folder = path.has_parent_path() ? path.parent_path() : ".";
    // For out/trace.json the template is out/.trace.json.XXXXXX. Staying in the same folder keeps
    // the rename within one file system, which it needs to replace the target in one step.
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return platform::Error{std::string("no file can be made beside it (") +
                               std::strerror(errno) + ")"};
    // Cleared because a write that returns 0 sets no errno; the 0 then selects the general message
    // below.
    errno = 0;
    // mkostemp makes the file readable by its owner alone, so the usual mode is set before the
    // rename shows it.
    const bool written = writeAll(descriptor, text) && ::fchmod(descriptor, 0644) == 0;
    // Saved before the close, which may change errno.
    const int writeError = errno;
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = !written ? writeError : errno;
        ::unlink(temporary.c_str());
        return platform::Error{error ? std::strerror(error) : "it could not be written whole"};
    }
    return {};
}

} // namespace sim
