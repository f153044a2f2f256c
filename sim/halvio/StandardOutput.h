#pragma once

#include <streambuf>
#include <string>

namespace sim {

// Standard output as halvio writes it, through std::cout: every line goes out as it ends, and the
// first write that fails is kept with the reason the system gave, so that a command whose output
// was lost (a full disk, /dev/full, a closed pipe) ends saying so rather than with success. The
// C library's own buffer forgets why a write failed once it drops what it held.
class StandardOutput final : private std::streambuf {
  public:
    // Puts itself under std::cout until it goes.
    StandardOutput();
    ~StandardOutput() override;
    StandardOutput(const StandardOutput&) = delete;
    StandardOutput& operator=(const StandardOutput&) = delete;

    // The exit code of a command that ends with the status: what is left written out and
    // standard output closed, or, when a write failed, the reason told on standard error and a
    // status that is not 0.
    int close(int status);

  private:
    int overflow(int c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;
    bool writeOut();

    std::streambuf* previous_;
    std::string pending_;
    std::string failure_; // the reason of the first write that failed
};

} // namespace sim
