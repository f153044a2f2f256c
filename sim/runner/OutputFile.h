#pragma once

#include <runner/DescriptorOutput.h>

#include <Device/ErrorOr.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string_view>

namespace sim {

// A file halvio writes on the host: a trace, a report, a script it found. Every write is checked,
// and the first that fails is kept with its reason. A file at a name halvio chose itself is made
// whole (writeWhole) without following a symbolic link that stands there, which is refused, so
// that a link planted at a name one can foresee cannot lead a write to a file of the host's
// elsewhere; at a name the person gave (create), a link is followed as they asked. Errors are the
// reason alone, for the caller to say which file it was.
class OutputFile final {
  public:
    // The file at the path the person named, opened to be written from its start: made when
    // missing, emptied when a file is there; a folder there is refused, as is what cannot be
    // opened, with why.
    static platform::ErrorOr<std::unique_ptr<OutputFile>> create(const std::filesystem::path& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Written through as each line ends, and at each flush.
    std::ostream& stream() { return stream_; }
    // Whether every write so far went through.
    bool whole() const { return output_.failure().empty(); }
    // The file written out and closed; the reason when a write or the close failed.
    platform::ErrorOr<void> close();

    // The whole text as the file at the path, a name halvio chose, written beside it under a
    // name of its own and renamed over it, so that a reader sees the old file or the new one and
    // a link standing at the name is never written through; refused, with why, when a link or a
    // folder is there or the text cannot be written whole.
    static platform::ErrorOr<void> writeWhole(const std::filesystem::path& path,
                                              std::string_view text);

  private:
    explicit OutputFile(int descriptor);

    int descriptor_;
    DescriptorOutput output_;
    std::ostream stream_;
};

} // namespace sim
